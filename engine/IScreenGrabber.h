#pragma once

// Source of frames for the video worker. A grabber is made for one target
// and one size; the worker replaces it when the size changes.
class IScreenGrabber
{
public:
    virtual ~IScreenGrabber() = default;
    // Grabs one frame into the buffer and returns it, or null when no frame
    // could be taken.
    virtual unsigned char *capture() = 0;
    // BGRA, rows top-down, each row exactly width x 4 bytes.
    virtual unsigned char *buffer() = 0;
    // width x height x 4, or 0 when the grabber has no buffer.
    virtual int bufferSize() = 0;
    virtual void setDrawCursor(bool draw) = 0;
};
