#include "desktop_dccapture.h"

#include "QsLog.h"
#include "ScreenTopology.h"

namespace {

MonitorChoice desktopMonitor(WindowHandle window)
{
    // Only the desktop looks at the choice; a window target skips the settings read.
    return window == desktopWindow() && isExtendedScreen() ? MonitorChoice::FirstNonPrimary
                                                           : MonitorChoice::Primary;
}

} // namespace

desktop_dccapture::desktop_dccapture(WindowHandle window)
    : m_grabber(window, desktopMonitor(window))
    , m_buffer(size_t(m_grabber.size().width()) * size_t(m_grabber.size().height()) * 4)
{
}

unsigned char *desktop_dccapture::capture()
{
    if (m_buffer.empty())
        return nullptr;
    if (!m_grabber.grab(m_buffer.data(), m_drawCursor)) {
        if (m_grabber.isDesktop())
            QLOG_DEBUG() << "GetDIBits failed...";
        return nullptr;
    }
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
    m_drawCursor = draw;
}
