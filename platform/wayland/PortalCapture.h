#pragma once

#include "CaptureError.h"
#include "PipeWireGrabber.h"
#include "PortalScreenCast.h"
#include "ScreenSource.h"
#include "StopCheck.h"

#include <QSize>
#include <QString>

#include <memory>

// The desktop of a Wayland session as the desktop portal lets us see it: a
// screen cast session of one monitor, whose approval the owner keeps as the
// portal's restore token for the next cast, or of one window the user
// picks, and its PipeWire stream. Create, use and delete it on one thread.
class PortalCapture : public ScreenSource
{
public:

    // How long the user has to answer the portal's dialog.
    static constexpr int DialogTimeoutMs = 120000;
    // How long the stream may take to agree on a format.
    static constexpr int StreamTimeoutMs = 10000;

    PortalCapture() = default;
    ~PortalCapture() override;
    PortalCapture(const PortalCapture &) = delete;
    PortalCapture &operator=(const PortalCapture &) = delete;

    // What a cast shows. The screen's approval is kept for the next cast;
    // the desktop's second monitor (the extended screen where the desktop
    // has one of its own) and a window are picked in the portal's dialog
    // anew every time, since the kept approval names the screen.
    enum class Target { Screen, SecondMonitor, Window };

    // Asks the portal for the target, with the input devices when withInput
    // (a remote desktop session, which GNOME 43's portal asks for at every
    // start), and connects to its stream: None once pictures can come,
    // Stopped when stop ended it. restoreToken, for the screen only: the
    // approval kept from the last cast. pointer: told of each pointer change
    // on the stream's thread, until the capture goes.
    CaptureError open(Target target, bool withInput, const QString &restoreToken,
                      PipeWireGrabber::CursorListener pointer, const StopCheck &stop);
    // Where the receiver's input goes: empty without granted devices.
    PortalScreenCast::InputTarget inputTarget() const { return m_cast.inputTarget(); }
    // Why open failed, for the log.
    QString error() const { return m_error; }
    // After open of the screen: the portal refused the token given (it
    // would fail every later start the same way), and the token for the
    // next cast (a token is good for one start), empty when none came.
    bool restoreTokenRefused() const { return m_tokenRefused; }
    QString newRestoreToken() const { return m_newToken; }

    // The size of the stream's pictures: the newest one's (the window's, as
    // it is resized, for a window), the stream's before the first. Read it
    // on the thread that grabs.
    QSize size() const override;
    // One grab of the stream, or Ended once the desktop has ended the share
    // (the session closed, the portal gone, the node removed) and Error once
    // the stream failed: then no picture comes any more, and endReason()
    // says why.
    CaptureStatus grab() override;
    const unsigned char *pixels() const override;
    QSize pixelsSize() const override;
    void setDrawCursor(bool draw) override;
    QString endReason() const override { return m_endReason; }
    void setLending(bool lend) override;
    PictureView picture() const override;
    void release() override;
    void keep() override;

private:
    PortalScreenCast m_cast;
    std::unique_ptr<PipeWireGrabber> m_grabber;
    QString m_error;
    bool m_tokenRefused = false;
    QString m_newToken;
    CaptureStatus m_status = CaptureStatus::Ok;
    QString m_endReason;
    bool m_lending = false;
};
