#pragma once

#include "DisplayTopology.h"

// The display configuration of a Wayland session as the compositor lays it
// out (GNOME: org.gnome.Mutter.DisplayConfig), the virtual monitor of
// VirtualMonitorStream named VirtualDisplayDeviceName, the others by their
// connectors. The compositor places the virtual monitor itself (right of
// the primary) and its size is the stream's, so extending and restoring
// have nothing to do, and a mode is accepted only when it is the size the
// monitor has. A compositor that does not answer within a second leaves the
// configuration unread (false); without DisplayConfig at all (the portal's
// virtual source on another desktop) only the virtual monitor is listed, at
// the place its stream gave.
class WaylandDisplayTopology : public DisplayTopology
{
public:
    bool devices(QVector<DisplayDevice> *devices) const override;
    bool setMode(const QString &device, const QSize &size) override;
    bool extend() override;
    bool restore() override;
};
