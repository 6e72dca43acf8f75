#pragma once

#include "CaptureStatus.h"
#include "PictureView.h"

#include <QString>

// Source of frames for the video worker. A grabber is made for one target
// and one size; the worker replaces it when the size changes.
class IScreenGrabber
{
public:
    virtual ~IScreenGrabber() = default;
    // Grabs one frame into the buffer and returns it, or null when no frame
    // could be taken.
    virtual unsigned char *capture() = 0;
    // The same frame for the encoder, which reads only B, G and R: the fourth
    // byte is undefined and the memory may be the capture's own, valid until
    // the next call. Spares a copy where the capture has one; otherwise the
    // frame of capture().
    virtual const unsigned char *captureForEncoder() { return capture(); }
    // The same frame where it lies, of the given size: by default
    // captureForEncoder()'s rows. A grabber over a stream lends the stream's
    // buffer itself (its stride, its byte order) until releaseFrame() or the
    // next call, and on a still screen (captureStatus() Timeout) gives none:
    // the encoder sends its last picture again.
    virtual PictureView pictureForEncoder(const QSize &size)
    {
        return PictureView::tight(captureForEncoder(), size);
    }
    // Done with the frame of pictureForEncoder().
    virtual void releaseFrame() {}
    // The frame of the last capture(): BGRA, rows top-down, each row exactly
    // width x 4 bytes.
    virtual unsigned char *buffer() = 0;
    // width x height x 4, or 0 when the grabber has no buffer.
    virtual int bufferSize() = 0;
    virtual void setDrawCursor(bool draw) = 0;
    // What the last capture found. A grabber over a stream the desktop can
    // end says there that no picture will come again (Ended: the desktop
    // ended the share; Error: the stream failed); the others stay Ok.
    virtual CaptureStatus captureStatus() const { return CaptureStatus::Ok; }
    // Why, after Ended or Error.
    virtual QString captureEndReason() const { return QString(); }
};
