#include "FrameExchange.h"

#include <algorithm>
#include <chrono>

FrameExchange::Buffer FrameExchange::putPicture(const Picture &picture)
{
    Buffer replaced = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        replaced = m_pending.buffer;
        m_pending = picture;
        ++m_pictures;
    }
    m_changed.notify_all();
    return replaced;
}

std::vector<FrameExchange::Buffer> FrameExchange::returned()
{
    std::vector<Buffer> buffers;
    std::lock_guard<std::mutex> lock(m_mutex);
    buffers.swap(m_returned);
    return buffers;
}

void FrameExchange::forget(Buffer buffer)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this, buffer] { return !m_copying || m_held.buffer != buffer; });
    if (m_pending.buffer == buffer)
        m_pending = Picture();
    if (m_held.buffer == buffer)
        m_held = Picture();
    m_returned.erase(std::remove(m_returned.begin(), m_returned.end(), buffer), m_returned.end());
}

void FrameExchange::putCursor(const StreamCursor &cursor)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cursor = cursor;
        m_cursorNew = true;
    }
    m_changed.notify_all();
}

void FrameExchange::setFormat(const QSize &size)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_format = size;
    }
    m_changed.notify_all();
}

void FrameExchange::setFailed()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failed = true;
    }
    m_changed.notify_all();
}

void FrameExchange::setEnded(const char *why)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_ended)
            m_ended = why;
    }
    m_changed.notify_all();
}

FrameExchange::Wait FrameExchange::waitUntil(std::unique_lock<std::mutex> &lock, const std::function<bool()> &ready,
                                             int timeoutMs, const StopCheck &stop)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (m_failed)
            return Wait::Failed;
        if (m_ended)
            return Wait::Ended;
        if (ready())
            return Wait::Changed;
        if (stop) {
            // Not under our lock: the check may take locks of its own.
            lock.unlock();
            const bool stopped = stop();
            lock.lock();
            if (stopped)
                return Wait::Stopped;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return Wait::TimedOut;
        m_changed.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(StepMs)));
    }
}

FrameExchange::Wait FrameExchange::waitForFormat(QSize *size, int timeoutMs, const StopCheck &stop)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const Wait wait = waitUntil(lock, [this] { return !m_format.isEmpty(); }, timeoutMs, stop);
    *size = m_format;
    return wait;
}

FrameExchange::Wait FrameExchange::take(std::vector<unsigned char> *picture, QSize *size, bool *newPicture,
                                        StreamCursor *cursor, bool pointerDrawn, int timeoutMs, const StopCheck &stop)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    *newPicture = false;
    const Wait wait = waitUntil(
        lock, [this, pointerDrawn] { return m_pending.buffer || (pointerDrawn && m_cursorNew); }, timeoutMs, stop);
    if (m_cursorNew) {
        *cursor = m_cursor;
        m_cursorNew = false;
    }
    if (wait != Wait::Changed)
        return wait;
    if (m_pending.buffer) {
        m_held = m_pending;
        m_pending = Picture();
        *newPicture = copyHeld(lock, picture, size);
        // Copied, the buffer goes back to the stream: a compositor that only
        // draws on a change drops the picture it finds no free buffer for,
        // and would not draw it again on a still screen.
        if (m_held.buffer)
            m_returned.push_back(m_held.buffer);
        m_held = Picture();
    }
    return Wait::Changed;
}

bool FrameExchange::copyHeld(std::unique_lock<std::mutex> &lock, std::vector<unsigned char> *picture, QSize *size)
{
    if (!m_held.buffer)
        return false;
    const Picture held = m_held;
    m_copying = true;
    lock.unlock();
    picture->resize(size_t(held.area.width()) * size_t(held.area.height()) * 4);
    const bool copied = copyPicture(held.source, held.area, picture->data());
    lock.lock();
    m_copying = false;
    m_changed.notify_all();
    if (copied)
        *size = held.area.size();
    return copied;
}

QSize FrameExchange::format() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_format;
}

uint64_t FrameExchange::picturesPut() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pictures;
}

const char *FrameExchange::endReason() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ended;
}
