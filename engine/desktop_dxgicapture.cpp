#include "desktop_dxgicapture.h"

#include "PixelLayout.h"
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

const unsigned char *desktop_dxgicapture::captureForEncoder()
{
    QRect area;
    ShmGrabber::Status status = ShmGrabber::Status::Error;
    if (updateSize(&area))
        status = m_duplicator->grab(area);

    switch (status) {
    case ShmGrabber::Status::Ok:
        if (m_firstFrame) {
            m_firstFrame = false;
            return nullptr;
        }
        return m_duplicator->pixels();
    case ShmGrabber::Status::Timeout:
        // The previous picture, unless the size has changed since.
        return m_duplicator->pixelsSize() == QSize(m_width, m_height) ? m_duplicator->pixels() : nullptr;
    case ShmGrabber::Status::Error:
        break;
    }
    replaceDuplicator();
    return nullptr;
}

unsigned char *desktop_dxgicapture::capture()
{
    const unsigned char *frame = captureForEncoder();
    if (!frame)
        return nullptr;
    const size_t pixels = size_t(m_width) * size_t(m_height);
    m_buffer.resize(pixels * 4);
    copyOpaque(reinterpret_cast<const uint32_t *>(frame), reinterpret_cast<uint32_t *>(m_buffer.data()),
               int(pixels));
    return m_buffer.data();
}

// One query of the monitor per frame: area is the rectangle to grab.
bool desktop_dxgicapture::updateSize(QRect *area)
{
    const ShmGrabber::Status status = m_duplicator->outputRect(area);
    if (status != ShmGrabber::Status::Ok) {
        QLOG_DEBUG() << int(status) << "GetOutputRect...failed " << 46;
        return false;
    }
    if (area->isEmpty())
        return false;
    if (area->width() == m_width && area->height() == m_height)
        return true;
    m_width = area->width();
    m_height = area->height();
    QLOG_DEBUG() << "Capture " << m_width << " x " << m_height;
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
