#include "desktop_dxgicapture.h"

#include "QsLog.h"
#include "ScreenTopology.h"

#include <QRect>

desktop_dxgicapture::desktop_dxgicapture(WindowHandle)
{
    if (isExtendedScreen()) {
        m_output = MonitorChoice::FirstNonPrimary;
        QLOG_DEBUG() << "Capture extend screen";
    } else {
        m_output = MonitorChoice::Primary;
        QLOG_DEBUG() << "Capture major screen";
    }
    m_duplicator = std::make_unique<ShmGrabber>(m_output);
}

desktop_dxgicapture::~desktop_dxgicapture() = default;

unsigned char *desktop_dxgicapture::capture()
{
    QRect area;
    ShmGrabber::Status status = ShmGrabber::Status::Error;
    if (updateSize() && m_duplicator->outputRect(&area) == ShmGrabber::Status::Ok
        && area.size() == QSize(m_width, m_height))
        status = m_duplicator->getFrame(m_buffer.data(), area);

    switch (status) {
    case ShmGrabber::Status::Ok:
        if (m_firstFrame) {
            m_firstFrame = false;
            return nullptr;
        }
        return m_buffer.data();
    case ShmGrabber::Status::Timeout:
        return m_buffer.data();
    case ShmGrabber::Status::Error:
        break;
    }
    replaceDuplicator();
    return nullptr;
}

bool desktop_dxgicapture::updateSize()
{
    QRect area;
    const ShmGrabber::Status status = m_duplicator->outputRect(&area);
    if (status != ShmGrabber::Status::Ok) {
        QLOG_DEBUG() << int(status) << "GetOutputRect...failed " << 46;
        return false;
    }
    if (area.isEmpty())
        return false;
    if (area.width() == m_width && area.height() == m_height)
        return true;
    m_width = area.width();
    m_height = area.height();
    QLOG_DEBUG() << "Capture " << m_width << " x " << m_height;
    m_buffer.assign(size_t(m_width) * size_t(m_height) * 4, 0);
    return true;
}

void desktop_dxgicapture::replaceDuplicator()
{
    m_duplicator = std::make_unique<ShmGrabber>(m_output);
    m_duplicator->setDrawCursor(m_drawCursor);
}

unsigned char *desktop_dxgicapture::buffer()
{
    return m_buffer.empty() ? nullptr : m_buffer.data();
}

int desktop_dxgicapture::bufferSize()
{
    return m_width * m_height * 4;
}

void desktop_dxgicapture::setDrawCursor(bool draw)
{
    m_drawCursor = draw;
    m_duplicator->setDrawCursor(draw);
}
