#pragma once

#include "CaptureError.h"

#include <QString>

// What a cast shows: the primary screen, the extended screen (the desktop
// with extend_screen_enable set), one X window, or the window the user
// picks in the portal's dialog.
enum class CaptureTarget { Screen, Extended, Window, PickedWindow };

enum class CaptureBackendKind {
    X11Shm,              // an X monitor through MIT-SHM
    X11GetImage,         // an X monitor or window over the protocol
    PortalMonitor,       // the portal's screen, its approval kept
    PortalWindow,        // the portal's window, picked in its dialog
    PortalSecondMonitor, // the portal's other monitor, picked in its dialog
    VirtualMonitor,      // the compositor's virtual monitor
};

// The capture backend chosen for a cast, or why there is none.
struct CaptureChoice
{
    CaptureBackendKind kind = CaptureBackendKind::X11GetImage;
    CaptureError failure = CaptureError::None;
    // Why it failed, for the log.
    QString reason;

    bool failed() const { return failure != CaptureError::None; }
};
