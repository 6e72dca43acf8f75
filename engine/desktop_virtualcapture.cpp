#include "desktop_virtualcapture.h"

desktop_virtualcapture::desktop_virtualcapture(StopCheck stop)
    : StreamGrabber(VirtualMonitorStream::instance().geometry().width(),
                    VirtualMonitorStream::instance().geometry().height())
    , m_stop(std::move(stop))
{
}

const unsigned char *desktop_virtualcapture::captureForEncoder()
{
    VirtualMonitorStream &monitor = VirtualMonitorStream::instance();
    if (!monitor.isPluggedIn())
        return nullptr;
    const uint64_t after = m_picture ? m_picture->sequence : 0;
    if (VirtualMonitorStream::Picture newer = monitor.waitForPicture(after, WaitMs, m_stop))
        m_picture = std::move(newer);
    // A time-out leaves the previous picture, which is sent again; one of
    // another size waits for the grabber of that size.
    if (!m_picture || m_picture->size != QSize(width(), height()))
        return nullptr;
    return m_picture->pixels.data();
}

void desktop_virtualcapture::setDrawCursor(bool draw)
{
    VirtualMonitorStream::instance().setDrawCursor(draw);
}
