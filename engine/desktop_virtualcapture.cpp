#include "desktop_virtualcapture.h"

#include <cstring>

desktop_virtualcapture::desktop_virtualcapture(VirtualMonitorStream::StopCheck stop)
    : m_stop(std::move(stop))
    , m_width(VirtualMonitorStream::instance().geometry().width())
    , m_height(VirtualMonitorStream::instance().geometry().height())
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
    if (!m_picture || m_picture->size != QSize(m_width, m_height))
        return nullptr;
    return m_picture->pixels.data();
}

unsigned char *desktop_virtualcapture::capture()
{
    const unsigned char *frame = captureForEncoder();
    if (!frame)
        return nullptr;
    m_buffer.resize(size_t(bufferSize()));
    std::memcpy(m_buffer.data(), frame, m_buffer.size());
    return m_buffer.data();
}

unsigned char *desktop_virtualcapture::buffer()
{
    return m_buffer.empty() ? nullptr : m_buffer.data();
}

int desktop_virtualcapture::bufferSize()
{
    return m_width * m_height * 4;
}

void desktop_virtualcapture::setDrawCursor(bool draw)
{
    VirtualMonitorStream::instance().setDrawCursor(draw);
}
