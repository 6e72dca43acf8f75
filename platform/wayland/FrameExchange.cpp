/*
 * Hands screen-cast pictures from the stream's thread to a reader under one mutex and condition
 * variable. The stream side puts the newest picture, cursor changes, the format, failure and end.
 * The reader borrows the pending picture, copies it outside the lock and gives the buffer back
 * into m_returned, which the stream side collects through returned(). forget waits until a buffer
 * is no longer lent before dropping it.
 */
#include "FrameExchange.h"

#include <algorithm>
#include <chrono>

FrameExchange::Buffer FrameExchange::putPicture(const Picture &picture)
{
    Buffer replaced = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only one picture waits at a time; the buffer of an unread one goes back to the caller,
        // so a slow reader sees the newest.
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
    // Blocks while the reader copies from this buffer; giveBack's notify wakes it.
    m_changed.wait(lock, [this, buffer] { return m_lent.buffer != buffer; });
    if (m_pending.buffer == buffer)
        m_pending = Picture();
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
        // The first reason is kept; later ends do not overwrite it.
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
        // Failure and end are checked before ready(), so a pending picture does not hide them.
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
        // Wakes at least every StepMs to poll stop, and never later than the deadline.
        m_changed.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(StepMs)));
    }
}

FrameExchange::Wait FrameExchange::waitForFormat(QSize *size, int timeoutMs, const StopCheck &stop)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The size is written even on a time-out or stop, and is then empty when no format came.
    const Wait wait = waitUntil(lock, [this] { return !m_format.isEmpty(); }, timeoutMs, stop);
    *size = m_format;
    return wait;
}

FrameExchange::Wait FrameExchange::take(std::vector<unsigned char> *picture, QSize *size, bool *newPicture,
                                        StreamCursor *cursor, bool pointerDrawn, int timeoutMs, const StopCheck &stop)
{
    Picture lent;
    const Wait wait = borrow(&lent, newPicture, cursor, pointerDrawn, timeoutMs, stop);
    if (*newPicture) {
        // Read with the lock let go: forget waits for the copy meanwhile.
        picture->resize(size_t(lent.area.width()) * size_t(lent.area.height()) * 4);
        *newPicture = copyPicture(lent.source, lent.area, picture->data());
        if (*newPicture)
            *size = lent.area.size();
        // Copied, the buffer goes back to the stream: a compositor that only
        // draws on a change drops the picture it finds no free buffer for,
        // and would not draw it again on a still screen.
        giveBack();
    }
    return wait;
}

FrameExchange::Wait FrameExchange::borrow(Picture *lent, bool *newPicture, StreamCursor *cursor, bool pointerDrawn,
                                          int timeoutMs, const StopCheck &stop)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A forget may wait for it.
    if (giveBackLocked())
        m_changed.notify_all();
    *newPicture = false;
    const Wait wait = waitUntil(
        lock, [this, pointerDrawn] { return m_pending.buffer || (pointerDrawn && m_cursorNew); }, timeoutMs, stop);
    // The cursor is handed over whatever the wait's result, so a time-out does not lose a cursor
    // change.
    if (m_cursorNew) {
        *cursor = m_cursor;
        m_cursorNew = false;
    }
    // With pointerDrawn a cursor-only change returns Changed with newPicture false.
    if (wait != Wait::Changed || !m_pending.buffer)
        return wait;
    // m_lent marks the buffer as in use until giveBack; forget waits on it.
    m_lent = m_pending;
    m_pending = Picture();
    *lent = m_lent;
    *newPicture = true;
    return wait;
}

void FrameExchange::giveBack()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        giveBackLocked();
    }
    m_changed.notify_all();
}

bool FrameExchange::giveBackLocked()
{
    if (!m_lent.buffer)
        return false;
    // Held there until returned() hands it to the stream side.
    m_returned.push_back(m_lent.buffer);
    m_lent = Picture();
    return true;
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
