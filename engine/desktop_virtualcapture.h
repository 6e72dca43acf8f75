#pragma once

#include "StreamGrabber.h"
#include "VirtualMonitorStream.h"

// The extended-screen grabber of a Wayland session: the pictures of the
// virtual monitor the compositor shows, at the size it had when this
// grabber was made. A still screen repeats the previous picture after the
// wait, as the other desktop grabbers do.
class desktop_virtualcapture : public StreamGrabber
{
public:
    // How long a capture waits for a new picture.
    static constexpr int WaitMs = 200;

    explicit desktop_virtualcapture(StopCheck stop);

    // The stream's picture itself, valid until the next call.
    const unsigned char *captureForEncoder() override;
    void setDrawCursor(bool draw) override;

private:
    StopCheck m_stop;
    VirtualMonitorStream::Picture m_picture;
};
