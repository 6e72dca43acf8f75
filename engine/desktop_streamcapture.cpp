#include "desktop_streamcapture.h"

desktop_streamcapture::desktop_streamcapture(std::shared_ptr<ScreenSource> source)
    : m_source(std::move(source))
    , m_size(m_source->size())
{
    m_source->setLending(true);
}

// The source outlives this grabber (the next one, at a new size, takes it
// over): what it lent goes back now.
desktop_streamcapture::~desktop_streamcapture()
{
    m_source->release();
}

PictureView desktop_streamcapture::pictureForEncoder(const QSize &)
{
    m_status = m_source->grab();
    // Ended or Error: the cast ends, and the capture's end forgets the
    // pointer.
    if (m_status == CaptureStatus::Ended || m_status == CaptureStatus::Error)
        return PictureView();
    // Timeout: nothing new to convert, but for this grabber's first picture:
    // the one the grabber before it kept, of this size, if the screen has
    // been still since.
    if (m_status == CaptureStatus::Timeout && m_gaveOne)
        return PictureView();
    const PictureView picture = m_source->picture();
    if (picture.size != m_size) {
        // Kept for the grabber of that size: a window resized once and
        // still after would send nothing at its new size.
        if (m_status == CaptureStatus::Ok)
            m_source->keep();
        return PictureView();
    }
    m_gaveOne = true;
    return picture;
}

void desktop_streamcapture::releaseFrame()
{
    m_source->release();
}

unsigned char *desktop_streamcapture::capture()
{
    const PictureView picture = pictureForEncoder(m_size);
    if (picture.isNull())
        return m_status == CaptureStatus::Timeout ? buffer() : nullptr;
    m_buffer.resize(size_t(bufferSize()));
    const bool copied = picture.copyTo(m_buffer.data());
    m_source->release();
    return copied ? m_buffer.data() : nullptr;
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
