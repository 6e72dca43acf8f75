/*
 * Captures one window, or the desktop's chosen monitor, through an ImageGrabber. The picture's
 * size is read once at construction and fixes m_buffer at 4 bytes per pixel. captureForEncoder
 * returns the grabber's own pixels. capture copies them into m_buffer.
 */
#include "desktop_dccapture.h"

#include "ImageGrabber.h"
#include "QsLog.h"
#include "ScreenTopology.h"

#include <cstring>

namespace {

MonitorChoice desktopMonitor(WindowHandle window)
{
    // Only the desktop looks at the choice; a window target skips the settings read.
    return window == desktopWindow() && isExtendedScreen() ? MonitorChoice::FirstNonPrimary
                                                           : MonitorChoice::Primary;
}

} // namespace

desktop_dccapture::desktop_dccapture(WindowHandle window)
{
    auto grabber = std::make_unique<ImageGrabber>(window, desktopMonitor(window));
    m_desktop = grabber->isDesktop();
    m_grabber = std::move(grabber);
    // 1920 x 1080 gives 8,294,400 bytes. A zero size leaves the buffer empty, and every capture
    // then returns null.
    m_buffer.resize(size_t(m_grabber->size().width()) * size_t(m_grabber->size().height()) * 4);
}

desktop_dccapture::~desktop_dccapture() = default;

const unsigned char *desktop_dccapture::captureForEncoder()
{
    if (m_buffer.empty())
        return nullptr;
    if (m_grabber->grab() != CaptureStatus::Ok) {
        // Only the desktop's failures are logged.
        if (m_desktop)
            QLOG_DEBUG() << "GetDIBits failed...";
        return nullptr;
    }
    return m_grabber->pixels();
}

unsigned char *desktop_dccapture::capture()
{
    const unsigned char *frame = captureForEncoder();
    if (!frame)
        return nullptr;
    // The copy size is fixed at construction.
    std::memcpy(m_buffer.data(), frame, m_buffer.size());
    return m_buffer.data();
}

unsigned char *desktop_dccapture::buffer()
{
    return m_buffer.empty() ? nullptr : m_buffer.data();
}

int desktop_dccapture::bufferSize()
{
    return int(m_buffer.size());
}

void desktop_dccapture::setDrawCursor(bool draw)
{
    m_grabber->setDrawCursor(draw);
}
