#pragma once

#include "CaptureChoice.h"
#include "CaptureFacts.h"
#include "DesktopCaptureFacts.h"
#include "PortalScreenCast.h"
#include "ScreenSource.h"
#include "StopCheck.h"
#include "StreamCursor.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class PortalCapture;

// The one place that picks how a cast sees the screen, from the session,
// the target and CASTWELL_CAPTURE, and holds what the choice opened for the
// cast. On X11 (and for an X window under Xwayland): MIT-SHM for the
// desktop where it works, GetImage otherwise. On Wayland: the portal's
// monitor or picked window; for the extended screen the compositor's
// virtual monitor, or the desktop's own second monitor through the portal
// where no virtual monitor is shown. CASTWELL_CAPTURE, for tests, overrides
// the mechanism: "shm" (X11, shared memory where it works), "getimage" (X11,
// never shared memory), "portal" (the extended screen never from the
// virtual monitor) or "virtual" (the extended screen only from it).
// Create, use and delete it on the video worker's thread.
class CaptureBackend
{
public:
    // Called with each pointer change and the stream's size.
    using PointerFeed = std::function<void(const StreamCursor &cursor, const QSize &streamSize)>;

    struct Request
    {
        CaptureTarget target = CaptureTarget::Screen;
        // A portal cast asks for the input devices too.
        bool withInput = false;
        // The portal's approval of the screen kept from the last cast.
        QString restoreToken;
        // Told of each pointer change on a portal stream's thread, until
        // the backend goes.
        PointerFeed pointer;
    };

    // The choice alone, from the facts given. shmFailed: shared memory
    // could never deliver a picture in this process.
    static CaptureChoice choose(CaptureTarget target, bool shmFailed, const CaptureFacts &facts,
                                const QByteArray &forced);

    explicit CaptureBackend(StopCheck stop);
    ~CaptureBackend();
    CaptureBackend(const CaptureBackend &) = delete;
    CaptureBackend &operator=(const CaptureBackend &) = delete;

    // Chooses for this desktop and opens what the choice needs (the portal's
    // session and stream): None once pictures can come, Stopped when the
    // stop check ended it, the failure otherwise (failureReason() says why).
    CaptureError open(const Request &request);
    // The same from the facts given, which must outlive the backend.
    CaptureError open(const Request &request, const CaptureFacts &facts, const QByteArray &forced);
    QString failureReason() const { return m_choice.reason; }

    // The backend of a grabber made now: on X11 shared memory may have
    // stopped working since the open.
    CaptureBackendKind kind(bool shmFailed) const;
    // The pictures of the portal's stream or the virtual monitor, for a
    // grabber of the stream kinds; null for the X11 ones.
    std::shared_ptr<ScreenSource> streamSource();
    // The pictures come from a stream that gives their size; the X11 kinds
    // grab a monitor or window whose size is asked of the X server.
    bool isStream() const;
    // A stream's picture size now.
    QSize streamSize() const;
    // Why a stream has gone for good before a grab could tell (the virtual
    // monitor unplugged); empty while it has not.
    QString goneReason() const;

    // After open of the portal's screen: the token given was refused, and
    // the new one to keep (empty: keep none new).
    bool restoreTokenRefused() const;
    QString newRestoreToken() const;
    // Where the receiver's input goes: empty without granted devices.
    PortalScreenCast::InputTarget inputTarget() const;
    // The request's pointer feed was handed to a stream (the portal's).
    bool fedPointer() const { return bool(m_portal); }

private:
    static CaptureBackendKind x11Kind(CaptureTarget target, bool shmFailed, const CaptureFacts &facts,
                                      const QByteArray &forced);

    StopCheck m_stop;
    DesktopCaptureFacts m_desktop;
    const CaptureFacts *m_facts = &m_desktop;
    QByteArray m_forced;
    CaptureTarget m_target = CaptureTarget::Screen;
    CaptureChoice m_choice;
    std::shared_ptr<PortalCapture> m_portal;
};
