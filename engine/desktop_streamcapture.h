#pragma once

#include "IScreenGrabber.h"
#include "ScreenSource.h"

#include <memory>
#include <vector>

// The grabber of a Wayland session: the pictures of a stream (the portal's
// screen cast, the virtual monitor) at the size they had when this grabber
// was made. A window's pictures change size with the window; the video loop
// then makes the grabber and the encoder anew at the new size, as for an X11
// window. The encoder reads each picture in the stream's own buffer, which
// goes back to the stream once it is converted; a still screen gives no
// picture, and the encoder sends its last one again.
class desktop_streamcapture : public IScreenGrabber
{
public:
    explicit desktop_streamcapture(std::shared_ptr<ScreenSource> source);
    ~desktop_streamcapture() override;

    PictureView pictureForEncoder(const QSize &size) override;
    void releaseFrame() override;
    // A copy of the picture; on a still screen the last one copied.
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
    // A picture went to the encoder: a still screen repeats the last one.
    bool m_gaveOne = false;
};
