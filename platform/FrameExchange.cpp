/*
 * Carries pictures, pointer updates, the agreed size and failure from the stream thread to the
 * taking thread, under one mutex. Each put notifies the condition variable after its lock is
 * released. The waits check failure, their condition and the stop check in steps of at most
 * StepMs. take() swaps vectors rather than copying the picture.
 */
#include "FrameExchange.h"

#include <algorithm>
#include <chrono>

void FrameExchange::putPicture(const QSize &size, const std::function<void(unsigned char *)> &write)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The size is computed in size_t: 1920x1080 gives 8,294,400 bytes, and a buffer of equal
        // or smaller size needs no new allocation.
        m_picture.resize(size_t(size.width()) * size_t(size.height()) * 4);
        write(m_picture.data());
        m_pictureSize = size;
        m_pictureNew = true;
        // Counts every put, whether it is later taken or overwritten.
        ++m_pictures;
    }
    m_changed.notify_all();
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

FrameExchange::Wait FrameExchange::waitUntil(std::unique_lock<std::mutex> &lock, const std::function<bool()> &ready,
                                             int timeoutMs, const StopCheck &stop)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Failure is checked before readiness, so a failed stream reports Failed even with a
        // picture waiting.
        if (m_failed)
            return Wait::Failed;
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
        // Wakes on a notify or after StepMs at most, so the stop check is asked at least every 100
        // ms; a spurious wakeup just loops.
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
                                        StreamCursor *cursor, int timeoutMs, const StopCheck &stop)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    *newPicture = false;
    // Changed comes as soon as a picture or a pointer change is pending; on any other result only
    // *newPicture has been touched.
    const Wait wait = waitUntil(lock, [this] { return m_pictureNew || m_cursorNew; }, timeoutMs, stop);
    if (wait != Wait::Changed)
        return wait;
    if (m_pictureNew) {
        // The taker's old buffer becomes the next one to write into.
        picture->swap(m_picture);
        *size = m_pictureSize;
        m_pictureNew = false;
        *newPicture = true;
    }
    if (m_cursorNew) {
        *cursor = m_cursor;
        m_cursorNew = false;
    }
    return Wait::Changed;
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
