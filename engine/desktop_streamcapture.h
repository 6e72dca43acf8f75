#pragma once

#include "IScreenGrabber.h"
#include "ScreenSource.h"

#include <memory>
#include <vector>

// The grabber of a Wayland session: the pictures of a stream (the portal's
// screen cast, the virtual monitor) at the size they had when this grabber
// was made. A window's pictures change size with the window; the video loop
// then makes the grabber and the encoder anew at the new size, as for an X11
// window. A still screen repeats the previous picture after the wait, as on
// X11.
class desktop_streamcapture : public IScreenGrabber
{
public:
    explicit desktop_streamcapture(std::shared_ptr<ScreenSource> source);

    // The stream's picture itself, without a copy.
    const unsigned char *captureForEncoder() override;
    unsigned char *capture() override;
    unsigned char *buffer() override;
    int bufferSize() override;
    void setDrawCursor(bool draw) override;
    CaptureStatus captureStatus() const override { return m_status; }
    QString captureEndReason() const override;

private:
    std::shared_ptr<ScreenSource> m_source;
    QSize m_size;
    std::vector<unsigned char> m_buffer;
    CaptureStatus m_status = CaptureStatus::Ok;
};
