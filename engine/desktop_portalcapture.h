#pragma once

#include "IScreenGrabber.h"

#include <vector>

class PortalCapture;

// The desktop grabber of a Wayland session: the pictures of the portal's
// screen cast stream at the size it had when this grabber was made. A still
// screen repeats the previous picture after the wait, as on X11.
class desktop_portalcapture : public IScreenGrabber
{
public:
    // capture must outlive the grabber.
    explicit desktop_portalcapture(PortalCapture &capture);

    unsigned char *capture() override;
    // The stream's picture itself, without a copy.
    const unsigned char *captureForEncoder() override;
    unsigned char *buffer() override;
    int bufferSize() override;
    void setDrawCursor(bool draw) override;

private:
    PortalCapture &m_capture;
    std::vector<unsigned char> m_buffer;
    int m_width;
    int m_height;
};
