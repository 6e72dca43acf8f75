#pragma once

#include "CaptureStatus.h"
#include "PictureView.h"

#include <QSize>
#include <QString>

// Where the video worker's pictures come from, whatever the mechanism (the
// X server's shared memory or protocol, the desktop portal's stream, the
// virtual monitor). Pictures are B, G, R and a fourth byte the encoder
// ignores, rows top-down of exactly width x 4 bytes. Create, use and delete
// a source on one thread.
class ScreenSource
{
public:
    virtual ~ScreenSource() = default;

    // Takes one picture into pixels(). Timeout leaves the previous one
    // there; after Ended (the desktop ended the share) or Error no picture
    // comes again, and endReason() says why where the source knows.
    virtual CaptureStatus grab() = 0;
    // The last picture grab took, null before the first; valid until the
    // next grab.
    virtual const unsigned char *pixels() const = 0;
    virtual QSize pixelsSize() const = 0;
    // The size pictures have now (a monitor's, a window's as it is resized),
    // for the encoder; empty while the source cannot tell.
    virtual QSize size() const = 0;
    virtual void setDrawCursor(bool draw) = 0;
    virtual QString endReason() const { return QString(); }

    // A source over a stream's buffers may lend the buffer a picture lies in
    // instead of copying it into pixels(): then a grab's picture is in
    // picture() only, valid until release() or the next grab, and a time-out
    // leaves none. Others keep copying.
    virtual void setLending(bool lend) { (void)lend; }
    // The last picture grab took, where it lies: pixels() unless lent.
    virtual PictureView picture() const { return PictureView::tight(pixels(), pixelsSize()); }
    // Done reading picture(): a lent buffer goes back to the stream now,
    // not at the next grab, so that the compositor has it to draw in.
    virtual void release() {}
    // As release, for a picture still wanted later (by the grabber of its
    // size): a lent one is copied into pixels() first, so that picture()
    // still shows it.
    virtual void keep() {}
};
