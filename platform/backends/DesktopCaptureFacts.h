#pragma once

#include "CaptureFacts.h"

// The facts of the desktop the client runs on.
class DesktopCaptureFacts : public CaptureFacts
{
public:
    DisplaySession session() const override;
    bool virtualMonitorShown() const override;
    bool multipleMonitors() const override;
    X11DisplayCheck x11Check() const override;
    // Remembered once true, for the process; tried again after a false answer.
    bool shmAvailable() const override;
};
