#include "desktop_portalcapture.h"

#include "DesktopPointer.h"
#include "PortalCapture.h"

desktop_portalcapture::desktop_portalcapture(PortalCapture &capture)
    : StreamGrabber(capture.size().width(), capture.size().height())
    , m_capture(capture)
{
}

const unsigned char *desktop_portalcapture::captureForEncoder()
{
    if (m_capture.ended())
        return nullptr;
    PipeWireGrabber &grabber = m_capture.grabber();
    if (grabber.grab() == PipeWireGrabber::Status::Error) {
        // The cast ends; the capture's end forgets the pointer.
        m_capture.setEnded();
        return nullptr;
    }
    // The pointer worker's positions: only the stream knows them here.
    const StreamCursor &cursor = grabber.cursor();
    DesktopPointer::put(cursor.isVisible(), cursor.position(), QSize(width(), height()));
    // A time-out leaves the previous picture, which is sent again; a picture
    // of another size waits for the grabber of that size.
    if (grabber.pixelsSize() != QSize(width(), height()))
        return nullptr;
    return grabber.pixels();
}

void desktop_portalcapture::setDrawCursor(bool draw)
{
    m_capture.grabber().setDrawCursor(draw);
}
