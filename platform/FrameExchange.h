#pragma once

#include "StreamCursor.h"

#include <QSize>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// What a stream's thread hands to the thread that takes its pictures: the
// newest picture (one buffer: a picture not yet taken is overwritten by the
// next), the pointer as the stream last described it, the size the stream
// agreed on and whether it has failed. Waits run in steps of at most StepMs
// that ask the stop check.
class FrameExchange
{
public:
    static constexpr int StepMs = 100;
    using StopCheck = std::function<bool()>;
    enum class Wait { Changed, TimedOut, Stopped, Failed };

    // Stream thread. write fills the buffer: size.width() x 4 bytes a row.
    void putPicture(const QSize &size, const std::function<void(unsigned char *)> &write);
    void putCursor(const StreamCursor &cursor);
    void setFormat(const QSize &size);
    void setFailed();

    // Taking thread. Waits until the stream has agreed on a size.
    Wait waitForFormat(QSize *size, int timeoutMs, const StopCheck &stop);
    // Waits for a picture or a pointer change not yet taken. On Changed a
    // new picture is swapped into *picture and *size (*newPicture says
    // whether there was one) and the pointer copied into *cursor.
    Wait take(std::vector<unsigned char> *picture, QSize *size, bool *newPicture, StreamCursor *cursor,
              int timeoutMs, const StopCheck &stop);
    QSize format() const;
    // Pictures the stream has delivered so far.
    uint64_t picturesPut() const;

private:
    Wait waitUntil(std::unique_lock<std::mutex> &lock, const std::function<bool()> &ready, int timeoutMs,
                   const StopCheck &stop);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<unsigned char> m_picture;
    QSize m_pictureSize;
    bool m_pictureNew = false;
    StreamCursor m_cursor;
    bool m_cursorNew = false;
    QSize m_format;
    bool m_failed = false;
    uint64_t m_pictures = 0;
};
