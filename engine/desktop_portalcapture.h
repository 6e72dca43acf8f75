#pragma once

#include "StreamGrabber.h"

class PortalCapture;

// The desktop grabber of a Wayland session: the pictures of the portal's
// screen cast stream at the size they had when this grabber was made (a
// window's pictures change size with the window; the video loop then makes
// the grabber and the encoder anew at the new size, as for an X11 window).
// A still screen repeats the previous picture after the wait, as on X11.
class desktop_portalcapture : public StreamGrabber
{
public:
    // capture must outlive the grabber.
    explicit desktop_portalcapture(PortalCapture &capture);

    // The stream's picture itself, without a copy.
    const unsigned char *captureForEncoder() override;
    void setDrawCursor(bool draw) override;
    CaptureStatus captureStatus() const override { return m_status; }
    QString captureEndReason() const override;

private:
    PortalCapture &m_capture;
    CaptureStatus m_status = CaptureStatus::Ok;
};
