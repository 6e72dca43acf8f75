#pragma once

#include "DisplaySession.h"
#include "X11DisplayCheck.h"

// What the capture chooser asks of the desktop; tests answer with their own.
class CaptureFacts
{
public:
    virtual ~CaptureFacts() = default;
    virtual DisplaySession session() const = 0;
    // The compositor shows the virtual monitor (a Wayland session's
    // extended screen).
    virtual bool virtualMonitorShown() const = 0;
    // The X display (Xwayland's too) shows more than one monitor.
    virtual bool multipleMonitors() const = 0;
    virtual X11DisplayCheck x11Check() const = 0;
    // The X display attaches a shared segment of ours and reports damage.
    virtual bool shmAvailable() const = 0;
};
