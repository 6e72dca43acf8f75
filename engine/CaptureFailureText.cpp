/*
 * Maps a capture failure code to the translated text shown to the user, all under the
 * CaptureFailure context so that one catalogue holds every message.
 */
#include "CaptureFailureText.h"

#include "KSWindowsSDK.h"

#include <QCoreApplication>

QString captureFailureText(int failure)
{
    switch (failure) {
    case CAPTURE_NO_DISPLAY:
        return QCoreApplication::translate("CaptureFailure", "Cannot cast: the X display cannot be opened.");
    case CAPTURE_BLACK_ONLY:
        return QCoreApplication::translate("CaptureFailure",
                                           "Cannot cast: this Wayland desktop is not visible through X11.");
    case CAPTURE_NO_PORTAL:
        return QCoreApplication::translate("CaptureFailure", "Cannot cast: this desktop offers no screen sharing portal.");
    // A declined request is worded as the user's choice rather than as a fault.
    case CAPTURE_REFUSED:
        return QCoreApplication::translate("CaptureFailure", "Screen sharing was declined, so nothing is cast.");
    case CAPTURE_SHARE_ENDED:
        return QCoreApplication::translate("CaptureFailure",
                                           "The desktop ended the screen sharing, so the cast has stopped.");
    case CAPTURE_NO_VIRTUAL_MONITOR:
        return QCoreApplication::translate(
            "CaptureFailure", "This desktop cannot add a virtual monitor: the extended screen is not available.");
    // Any code not listed gets the general cannot-share text, so the result is never empty.
    default:
        return QCoreApplication::translate("CaptureFailure", "Cannot cast: the desktop could not share the screen.");
    }
}
