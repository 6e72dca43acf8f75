#pragma once

#include "StreamGrabber.h"

class PortalCapture;

// The desktop grabber of a Wayland session: the pictures of the portal's
// screen cast stream at the size it had when this grabber was made. A still
// screen repeats the previous picture after the wait, as on X11.
class desktop_portalcapture : public StreamGrabber
{
public:
    // capture must outlive the grabber.
    explicit desktop_portalcapture(PortalCapture &capture);

    // The stream's picture itself, without a copy.
    const unsigned char *captureForEncoder() override;
    void setDrawCursor(bool draw) override;

private:
    PortalCapture &m_capture;
};
