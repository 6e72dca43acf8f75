#pragma once

#include "IScreenGrabber.h"
#include "ImageGrabber.h"
#include "WindowHandle.h"

#include <vector>

// The protocol grabber: the desktop (the primary monitor, or the extended
// display in extended mode) with the pointer drawn in, or one window without
// it. Works on any display; the size is fixed at construction.
class desktop_dccapture : public IScreenGrabber
{
public:
    explicit desktop_dccapture(WindowHandle window);

    unsigned char *capture() override;
    unsigned char *buffer() override;
    int bufferSize() override;
    void setDrawCursor(bool draw) override;

private:
    ImageGrabber m_grabber;
    std::vector<unsigned char> m_buffer;
    bool m_drawCursor = true;
};
