#pragma once

#include "ScreenSource.h"
#include "StopCheck.h"
#include "VirtualMonitorStream.h"

// The pictures of the virtual monitor the compositor shows (the extended
// screen of a Wayland session), as the keeper of VirtualMonitorStream takes
// them. The monitor going away is an Error: nothing comes again.
class VirtualMonitorSource : public ScreenSource
{
public:
    // How long a grab waits for a new picture.
    static constexpr int WaitMs = 200;

    explicit VirtualMonitorSource(StopCheck stop);

    // Why the pictures stopped once the monitor is unplugged.
    static QString goneReason() { return QStringLiteral("the virtual monitor has gone"); }

    CaptureStatus grab() override;
    const unsigned char *pixels() const override;
    QSize pixelsSize() const override;
    QSize size() const override;
    void setDrawCursor(bool draw) override;
    QString endReason() const override;

private:
    StopCheck m_stop;
    VirtualMonitorStream::Picture m_picture;
    bool m_gone = false;
};
