/*
 * Takes pictures of the virtual monitor from the shared VirtualMonitorStream. It keeps the last
 * one taken, so its pixels stay readable between grabs.
 */
#include "VirtualMonitorSource.h"

VirtualMonitorSource::VirtualMonitorSource(StopCheck stop)
    : m_stop(std::move(stop))
{
}

CaptureStatus VirtualMonitorSource::grab()
{
    VirtualMonitorStream &monitor = VirtualMonitorStream::instance();
    if (!monitor.isPluggedIn()) {
        // Never cleared: endReason reports the monitor gone from here on.
        m_gone = true;
        return CaptureStatus::Error;
    }
    // The sequence of the last picture taken, or 0 at first, so a grab only accepts a newer
    // picture.
    const uint64_t after = m_picture ? m_picture->sequence : 0;
    VirtualMonitorStream::Picture newer = monitor.waitForPicture(after, WaitMs, m_stop);
    // A timeout keeps the previous picture.
    if (!newer)
        return CaptureStatus::Timeout;
    m_picture = std::move(newer);
    return CaptureStatus::Ok;
}

const unsigned char *VirtualMonitorSource::pixels() const
{
    return m_picture ? m_picture->pixels.data() : nullptr;
}

QSize VirtualMonitorSource::pixelsSize() const
{
    return m_picture ? m_picture->size : QSize();
}

QSize VirtualMonitorSource::size() const
{
    // The monitor's size in the layout, which may differ from the pixels' size.
    return VirtualMonitorStream::instance().geometry().size();
}

void VirtualMonitorSource::setDrawCursor(bool draw)
{
    VirtualMonitorStream::instance().setDrawCursor(draw);
}

QString VirtualMonitorSource::endReason() const
{
    return m_gone ? goneReason() : QString();
}
