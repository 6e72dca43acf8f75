#pragma once

#include "DisplayDriver.h"

// The virtual monitor of a Wayland session (VirtualMonitorStream): plugging
// in starts a virtual screen cast at the EDID's preferred size and is
// Accepted once the compositor shows the monitor; Missing when the session
// offers no virtual source (so the extended screen can say so), Refused
// when it fails or does not show in time. Plugging out ends it. The
// monitor lives in the process-wide stream, not in this object, so any
// number of drivers may come and go while it stays plugged in.
class WaylandDisplayDriver : public DisplayDriver
{
public:
    Result plugIn(const QByteArray &edid) override;
    Result plugOut() override;
};
