#pragma once

#include "IScreenGrabber.h"
#include "ScreenSource.h"
#include "WindowHandle.h"

#include <memory>
#include <vector>

// The protocol grabber: the desktop (the primary monitor, or the extended
// display in extended mode) with the pointer drawn in, or one window without
// it. Works on any display; the size is fixed at construction.
class desktop_dccapture : public IScreenGrabber
{
public:
    explicit desktop_dccapture(WindowHandle window);
    ~desktop_dccapture() override;

    unsigned char *capture() override;
    // The capture's own picture, without a copy.
    const unsigned char *captureForEncoder() override;
    unsigned char *buffer() override;
    int bufferSize() override;
    void setDrawCursor(bool draw) override;

private:
    std::unique_ptr<ScreenSource> m_grabber;
    bool m_desktop;
    std::vector<unsigned char> m_buffer;
};
