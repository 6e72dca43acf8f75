#include "desktop_streamcapture.h"

#include <cstring>

desktop_streamcapture::desktop_streamcapture(std::shared_ptr<ScreenSource> source)
    : m_source(std::move(source))
    , m_size(m_source->size())
{
}

const unsigned char *desktop_streamcapture::captureForEncoder()
{
    m_status = m_source->grab();
    // The cast ends; the capture's end forgets the pointer.
    if (m_status == CaptureStatus::Ended || m_status == CaptureStatus::Error)
        return nullptr;
    // A time-out leaves the previous picture, which is sent again; a picture
    // of another size waits for the grabber of that size.
    if (m_source->pixelsSize() != m_size)
        return nullptr;
    return m_source->pixels();
}

unsigned char *desktop_streamcapture::capture()
{
    const unsigned char *frame = captureForEncoder();
    if (!frame)
        return nullptr;
    m_buffer.resize(size_t(bufferSize()));
    std::memcpy(m_buffer.data(), frame, m_buffer.size());
    return m_buffer.data();
}

unsigned char *desktop_streamcapture::buffer()
{
    return m_buffer.empty() ? nullptr : m_buffer.data();
}

int desktop_streamcapture::bufferSize()
{
    return m_size.width() * m_size.height() * 4;
}

void desktop_streamcapture::setDrawCursor(bool draw)
{
    m_source->setDrawCursor(draw);
}

QString desktop_streamcapture::captureEndReason() const
{
    return m_source->endReason();
}
