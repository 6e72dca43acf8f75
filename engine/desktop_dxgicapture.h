#pragma once

#include "IScreenGrabber.h"
#include "Monitors.h"
#include "ScreenSource.h"
#include "WindowHandle.h"

#include <QSize>

#include <memory>
#include <vector>

// The desktop grabber: one monitor through shared memory (the primary one,
// or the extended display in extended mode), pointer drawn in. A still
// screen repeats the previous picture after the wait; other failures
// replace the capture connection.
class desktop_dxgicapture : public IScreenGrabber
{
public:
    // window: always the desktop (root) window.
    explicit desktop_dxgicapture(WindowHandle window);
    ~desktop_dxgicapture() override;

    unsigned char *capture() override;
    // The picture in the capture's shared segment, without a copy.
    const unsigned char *captureForEncoder() override;
    unsigned char *buffer() override;
    int bufferSize() override;
    void setDrawCursor(bool draw) override;

private:
    void updateSize();
    void replaceDuplicator();

    std::unique_ptr<ScreenSource> m_duplicator;
    std::vector<unsigned char> m_buffer;
    MonitorChoice m_output;
    QSize m_size{0, 0};
    bool m_firstFrame = true;
    bool m_drawCursor = true;
};
