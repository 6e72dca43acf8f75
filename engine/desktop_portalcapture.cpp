#include "desktop_portalcapture.h"

#include "PortalCapture.h"

desktop_portalcapture::desktop_portalcapture(PortalCapture &capture)
    : StreamGrabber(capture.size().width(), capture.size().height())
    , m_capture(capture)
{
}

const unsigned char *desktop_portalcapture::captureForEncoder()
{
    m_status = m_capture.grab();
    // The cast ends; the capture's end forgets the pointer.
    if (m_status == CaptureStatus::Ended || m_status == CaptureStatus::Error)
        return nullptr;
    PipeWireGrabber &grabber = m_capture.grabber();
    // A time-out leaves the previous picture, which is sent again; a picture
    // of another size waits for the grabber of that size.
    if (grabber.pixelsSize() != QSize(width(), height()))
        return nullptr;
    return grabber.pixels();
}

QString desktop_portalcapture::captureEndReason() const
{
    return m_capture.endReason();
}

void desktop_portalcapture::setDrawCursor(bool draw)
{
    m_capture.grabber().setDrawCursor(draw);
}
