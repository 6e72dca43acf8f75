#pragma once

#include "PipeWireGrabber.h"
#include "PortalScreenCast.h"
#include "StopCheck.h"

#include <QSize>
#include <QString>

#include <memory>

class DesktopPointer;

// The desktop of a Wayland session as the desktop portal lets us see it: a
// screen cast session of one monitor, asked for once per cast (the user's
// approval is remembered in the settings as the portal's restore token), or
// of one window the user picks, and its PipeWire stream. Create, use and
// delete it on one thread.
class PortalCapture
{
public:

    // How long the user has to answer the portal's dialog.
    static constexpr int DialogTimeoutMs = 120000;
    // How long the stream may take to agree on a format.
    static constexpr int StreamTimeoutMs = 10000;

    // pointer: where the stream's thread tells the pointer's position; null
    // tells no one.
    explicit PortalCapture(std::shared_ptr<DesktopPointer> pointer = {});
    ~PortalCapture();
    PortalCapture(const PortalCapture &) = delete;
    PortalCapture &operator=(const PortalCapture &) = delete;

    // What a cast shows. The screen's approval is kept for the next cast;
    // the desktop's second monitor (the extended screen where the desktop
    // has one of its own) and a window are picked in the portal's dialog
    // anew every time, since the kept approval names the screen.
    enum class Target { Screen, SecondMonitor, Window };

    // Asks the portal for the target, with the input devices when withInput
    // (a remote desktop session, which GNOME 43's portal asks for at every
    // start), and connects to its stream: 0 once pictures can come, a
    // CaptureFailure otherwise, -1 when stop ended it.
    int open(Target target, bool withInput, const StopCheck &stop);
    // Where the receiver's input goes: empty without granted devices.
    PortalScreenCast::InputTarget inputTarget() const { return m_cast.inputTarget(); }
    // Why open failed, for the log.
    QString error() const { return m_error; }

    // The size of the stream's pictures: the newest one's (the window's, as
    // it is resized, for a window), the stream's before the first. Read it
    // on the thread that grabs.
    QSize size() const;
    PipeWireGrabber &grabber() { return *m_grabber; }
    // One grab of the stream, or Ended once the desktop has ended the share
    // (the session closed, the portal gone, the node removed) and Error once
    // the stream failed: then no picture comes any more, and endReason()
    // says why.
    CaptureStatus grab();
    QString endReason() const { return m_endReason; }

private:
    PortalScreenCast m_cast;
    std::shared_ptr<DesktopPointer> m_pointer;
    std::unique_ptr<PipeWireGrabber> m_grabber;
    QString m_error;
    CaptureStatus m_status = CaptureStatus::Ok;
    QString m_endReason;
};
