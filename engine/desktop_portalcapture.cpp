#include "desktop_portalcapture.h"

#include "DesktopPointer.h"
#include "PortalCapture.h"

#include <cstring>

desktop_portalcapture::desktop_portalcapture(PortalCapture &capture)
    : m_capture(capture)
    , m_width(capture.size().width())
    , m_height(capture.size().height())
{
}

const unsigned char *desktop_portalcapture::captureForEncoder()
{
    if (m_capture.ended())
        return nullptr;
    PipeWireGrabber &grabber = m_capture.grabber();
    if (grabber.grab() == PipeWireGrabber::Status::Error) {
        m_capture.setEnded();
        DesktopPointer::clear();
        return nullptr;
    }
    // The pointer worker's positions: only the stream knows them here.
    const StreamCursor &cursor = grabber.cursor();
    DesktopPointer::put(cursor.isVisible(), cursor.position(), QSize(m_width, m_height));
    // A time-out leaves the previous picture, which is sent again; a picture
    // of another size waits for the grabber of that size.
    if (grabber.pixelsSize() != QSize(m_width, m_height))
        return nullptr;
    return grabber.pixels();
}

unsigned char *desktop_portalcapture::capture()
{
    const unsigned char *frame = captureForEncoder();
    if (!frame)
        return nullptr;
    m_buffer.resize(size_t(bufferSize()));
    std::memcpy(m_buffer.data(), frame, m_buffer.size());
    return m_buffer.data();
}

unsigned char *desktop_portalcapture::buffer()
{
    return m_buffer.empty() ? nullptr : m_buffer.data();
}

int desktop_portalcapture::bufferSize()
{
    return m_width * m_height * 4;
}

void desktop_portalcapture::setDrawCursor(bool draw)
{
    m_capture.grabber().setDrawCursor(draw);
}
