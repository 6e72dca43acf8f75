#pragma once

#include "DisplayDriver.h"
#include "RandrScreen.h"

#include <memory>

// The virtual monitor as a RandR 1.5 monitor without outputs: plugging in
// enlarges the screen and adds the monitor, at the EDID's preferred size,
// right of the monitors shown now; plugging out deletes it. The screen size
// it replaced stays on the server for DisplayTopology::restore. A screen
// that cannot grow to take it (Xvfb, VNC, xrdp and Xephyr servers: a maximum
// size no larger than the screen, or a server that refuses the size or the
// monitor) is NotInjected, which the user is told as "cannot add a virtual
// monitor".
class RandrDisplayDriver : public DisplayDriver
{
public:
    explicit RandrDisplayDriver(std::unique_ptr<RandrScreen> screen);

    Result plugIn(const QByteArray &edid) override;
    Result plugOut() override;

private:
    std::unique_ptr<RandrScreen> m_screen;
};
