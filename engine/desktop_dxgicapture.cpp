/*
 * Captures one monitor, chosen once at construction from the extended-screen setting and kept for
 * every replacement grabber. Each captureForEncoder grabs, refreshes m_size from the grabber, then
 * maps the status. Ok returns the pixels, except on this object's very first Ok grab. Timeout
 * repeats the last picture if the size still matches. Ended and Error rebuild the grabber and
 * return null. capture converts the frame into m_buffer, sized from m_size.
 */
#include "desktop_dxgicapture.h"

#include "PixelLayout.h"
#include "QsLog.h"
#include "ScreenTopology.h"
#include "ShmGrabber.h"

desktop_dxgicapture::desktop_dxgicapture(WindowHandle)
{
    if (isExtendedScreen()) {
        // m_output also serves replaceDuplicator, so a rebuilt grabber stays on this monitor.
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
    const CaptureStatus status = m_duplicator->grab();
    // The size is refreshed before the switch, so the Timeout comparison sees the latest measure.
    updateSize();

    switch (status) {
    case CaptureStatus::Ok:
        // m_firstFrame is never set again, so even after replacements this object yields null only
        // once on Ok.
        if (m_firstFrame) {
            m_firstFrame = false;
            return nullptr;
        }
        return m_duplicator->pixels();
    case CaptureStatus::Timeout:
        // The previous picture, unless the size has changed since.
        return m_duplicator->pixelsSize() == m_size ? m_duplicator->pixels() : nullptr;
    case CaptureStatus::Ended:
    case CaptureStatus::Error:
        break;
    }
    // The next call grabs from the new grabber.
    replaceDuplicator();
    return nullptr;
}

unsigned char *desktop_dxgicapture::capture()
{
    const unsigned char *frame = captureForEncoder();
    if (!frame)
        return nullptr;
    // 1920 x 1080 gives 2,073,600 pixels, or 8,294,400 bytes.
    const size_t pixels = size_t(m_size.width()) * size_t(m_size.height());
    m_buffer.resize(pixels * 4);
    copyOpaque(reinterpret_cast<const uint32_t *>(frame), reinterpret_cast<uint32_t *>(m_buffer.data()),
               int(pixels));
    return m_buffer.data();
}

// The monitor as the grab measured it: a failed measure keeps the last size.
void desktop_dxgicapture::updateSize()
{
    const QSize measured = m_duplicator->size();
    if (measured.isEmpty() || measured == m_size)
        return;
    m_size = measured;
    QLOG_DEBUG() << "Capture " << m_size.width() << " x " << m_size.height();
}

void desktop_dxgicapture::replaceDuplicator()
{
    m_duplicator = std::make_unique<ShmGrabber>(m_output);
    // Carries the pointer setting over to the new grabber.
    m_duplicator->setDrawCursor(m_drawCursor);
}

unsigned char *desktop_dxgicapture::buffer()
{
    return m_buffer.empty() ? nullptr : m_buffer.data();
}

int desktop_dxgicapture::bufferSize()
{
    // This follows m_size at once, while m_buffer is resized only by capture.
    return m_size.width() * m_size.height() * 4;
}

void desktop_dxgicapture::setDrawCursor(bool draw)
{
    m_drawCursor = draw;
    m_duplicator->setDrawCursor(draw);
}
