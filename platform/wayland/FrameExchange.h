#pragma once

#include "PictureCopy.h"
#include "StopCheck.h"
#include "StreamCursor.h"

#include <QRect>
#include <QSize>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// What a stream's thread hands to the thread that takes its pictures: the
// newest picture, the pointer as the stream last described it, the size the
// stream agreed on and whether it has ended or failed.
//
// A picture stays in the stream's buffer until it is taken: the stream's
// thread copies nothing, and a picture replaced before it was taken is
// never read. The taker either copies the one it takes, once, on its own
// thread (take), or borrows the buffer itself and reads it where it lies
// until it gives it back (borrow, giveBack). The stream takes a buffer back
// for good only through forget, which waits while the taker reads from it.
// Waits run in steps of at most StepMs that ask the stop check.
class FrameExchange
{
public:
    static constexpr int StepMs = 100;
    enum class Wait { Changed, TimedOut, Stopped, Ended, Failed };
    // One of the stream's buffers; the exchange never looks into it.
    using Buffer = void *;
    // A picture in one of the stream's buffers and the part of it to take,
    // which fits the buffer (pictureFits).
    struct Picture {
        Buffer buffer = nullptr;
        PictureSource source;
        QRect area;
    };

    // Stream thread. The newest picture: its buffer is the exchange's until
    // it comes out of returned() or goes through forget(). Returns the
    // buffer of the picture it replaces, never taken, for the stream to have
    // back at once; null when there was none.
    Buffer putPicture(const Picture &picture);
    // The buffers the taker is done with, for the stream to have back.
    std::vector<Buffer> returned();
    // The stream takes the buffer back for good (new buffers, the stream's
    // end): waits while the taker reads from it, then forgets it.
    void forget(Buffer buffer);
    void putCursor(const StreamCursor &cursor);
    void setFormat(const QSize &size);
    void setFailed();
    // The producer ended the stream for good; why is a literal text. The
    // first end is kept; a failure goes before it.
    void setEnded(const char *why);

    // Taking thread. Waits until the stream has agreed on a size.
    Wait waitForFormat(QSize *size, int timeoutMs, const StopCheck &stop);
    // Waits for a picture not yet taken, or for a pointer change when the
    // pointer is drawn into the pictures (pointerDrawn): a pointer that only
    // moves beside the picture makes no new picture to encode. On Changed a
    // new picture is copied into *picture (B, G, R and an opaque fourth
    // byte, rows of size->width() x 4 bytes) and *size, and *newPicture says
    // whether there was one. The pointer is copied into *cursor whenever it
    // changed, whatever the wait's end.
    Wait take(std::vector<unsigned char> *picture, QSize *size, bool *newPicture, StreamCursor *cursor,
              bool pointerDrawn, int timeoutMs, const StopCheck &stop);
    // As take, without the copy: gives back what was lent before, then on
    // Changed with a new picture lends it in *lent, the taker's to read
    // until giveBack (or the next borrow or take); *newPicture says whether
    // there was one. Give it back soon: the compositor has one buffer fewer
    // to draw in meanwhile.
    Wait borrow(Picture *lent, bool *newPicture, StreamCursor *cursor, bool pointerDrawn, int timeoutMs,
                const StopCheck &stop);
    // The lent picture's buffer goes to returned(); nothing when none is lent.
    void giveBack();
    QSize format() const;
    // Why the stream ended; null while it has not.
    const char *endReason() const;
    // Pictures the stream has delivered so far.
    uint64_t picturesPut() const;

private:
    Wait waitUntil(std::unique_lock<std::mutex> &lock, const std::function<bool()> &ready, int timeoutMs,
                   const StopCheck &stop);
    bool giveBackLocked();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Picture m_pending;
    // The picture the taker reads; forget waits while there is one.
    Picture m_lent;
    std::vector<Buffer> m_returned;
    StreamCursor m_cursor;
    bool m_cursorNew = false;
    QSize m_format;
    bool m_failed = false;
    const char *m_ended = nullptr;
    uint64_t m_pictures = 0;
};
