/*
 * Keeps a copy of each picture from captureForEncoder() in its own buffer of width x height x 4
 * bytes, returned by capture() and buffer().
 */
#include "StreamGrabber.h"

#include <cstring>

StreamGrabber::StreamGrabber(int width, int height)
    : m_width(width)
    , m_height(height)
{
}

unsigned char *StreamGrabber::capture()
{
    const unsigned char *frame = captureForEncoder();
    if (!frame)
        return nullptr;
    // For example 1920 x 1080 gives 8294400 bytes; resizing to the same size keeps the capacity
    // from one capture to the next.
    m_buffer.resize(size_t(bufferSize()));
    std::memcpy(m_buffer.data(), frame, m_buffer.size());
    return m_buffer.data();
}

unsigned char *StreamGrabber::buffer()
{
    return m_buffer.empty() ? nullptr : m_buffer.data();
}

int StreamGrabber::bufferSize()
{
    return m_width * m_height * 4;
}
