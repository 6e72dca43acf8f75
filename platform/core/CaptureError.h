#pragma once

// Why a cast cannot see the screen. The values are the engine's
// CaptureFailure codes, which the receiver's event 7 carries on.
enum class CaptureError {
    Stopped = -1, // the worker was asked to stop: no failure to report
    None = 0,
    NoDisplay = 1,
    BlackOnly = 2,
    NoPortal = 3,
    Refused = 4,
    PortalFailed = 5,
    ShareEnded = 6,
    NoVirtualMonitor = 7,
};
