#pragma once

#include "IScreenGrabber.h"

#include <vector>

// A grabber over a stream whose pictures are already in the encoder's
// layout (a screen cast stream of a Wayland session): made at one size,
// with capture() as a copy of captureForEncoder()'s picture.
class StreamGrabber : public IScreenGrabber
{
public:
    StreamGrabber(int width, int height);

    unsigned char *capture() override;
    unsigned char *buffer() override;
    int bufferSize() override;

protected:
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    std::vector<unsigned char> m_buffer;
    int m_width;
    int m_height;
};
