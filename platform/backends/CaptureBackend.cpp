/*
 * Chooses how a cast sees the screen and opens what that choice needs. choose() turns the session,
 * the target and the forcing value into a CaptureChoice. open() keeps the facts, the forcing value
 * and the target, and starts a PortalCapture only for the portal kinds. The later queries all read
 * m_choice and m_portal as open() left them, and kind() asks the kept facts again for the X11
 * kinds.
 */
#include "CaptureBackend.h"

#include "PortalCapture.h"
#include "QsLog.h"
#include "VirtualMonitorSource.h"
#include "VirtualMonitorStream.h"

namespace {

// Screen and Extended are whole monitors; Window and PickedWindow are not, so shared memory and
// the Xwayland black-root refusal only apply to the first two.
bool isDesktop(CaptureTarget target)
{
    return target == CaptureTarget::Screen || target == CaptureTarget::Extended;
}

CaptureChoice chosen(CaptureBackendKind kind)
{
    CaptureChoice choice;
    choice.kind = kind;
    return choice;
}

// kind keeps its default here, so callers must test failed() before reading it.
CaptureChoice refused(CaptureError failure, const QString &reason)
{
    CaptureChoice choice;
    choice.failure = failure;
    choice.reason = reason;
    return choice;
}

// Only these need a PortalCapture session opened in open(); VirtualMonitor and the X11 kinds open
// nothing there.
bool isPortal(CaptureBackendKind kind)
{
    return kind == CaptureBackendKind::PortalMonitor || kind == CaptureBackendKind::PortalWindow
        || kind == CaptureBackendKind::PortalSecondMonitor;
}

// Any kind not named here, PortalMonitor included, becomes the portal's screen; open() only calls
// this for portal kinds.
PortalCapture::Target portalTarget(CaptureBackendKind kind)
{
    switch (kind) {
    case CaptureBackendKind::PortalWindow:
        return PortalCapture::Target::Window;
    case CaptureBackendKind::PortalSecondMonitor:
        return PortalCapture::Target::SecondMonitor;
    default:
        return PortalCapture::Target::Screen;
    }
}

} // namespace

CaptureChoice CaptureBackend::choose(CaptureTarget target, bool shmFailed, const CaptureFacts &facts,
                                     const QByteArray &forced)
{
    // "shm" and "getimage" both force the X11 path and differ only inside x11Kind.
    const bool x11Forced = forced == "shm" || forced == "getimage";
    const bool portalForced = forced == "portal";
    const bool virtualForced = forced == "virtual";
    // An unknown value such as "foo" leaves all three flags false, so the session decides as if
    // nothing were set.
    if (!forced.isEmpty() && !x11Forced && !portalForced && !virtualForced)
        QLOG_WARN() << "CASTWELL_CAPTURE unknown, ignored:" << QString::fromLocal8Bit(forced);
    // X11 forcing beats the session: "getimage" on a Wayland session goes to the X11 checks, while
    // "portal" or "virtual" on an X11 session takes the Wayland branch.
    const bool wayland = !x11Forced && (portalForced || virtualForced || facts.session() == DisplaySession::Wayland);

    // An X window of another program shows through Xwayland as it is; the
    // desktop only through the portal or the virtual monitor.
    if (wayland && target != CaptureTarget::Window) {
        // A plain Window target skips this branch and is grabbed through Xwayland below.
        if (target == CaptureTarget::Screen)
            return chosen(CaptureBackendKind::PortalMonitor);
        if (target == CaptureTarget::PickedWindow)
            return chosen(CaptureBackendKind::PortalWindow);
        // The extended screen is the compositor's virtual monitor, whose
        // pictures need no portal; a desktop that has a second monitor of its
        // own took none, and casts that one, which the user picks in the
        // portal's dialog.
        if (!portalForced && facts.virtualMonitorShown())
            return chosen(CaptureBackendKind::VirtualMonitor);
        // With "virtual" and no virtual monitor shown, this refuses even with several monitors.
        // With "portal", or with no monitor shown, one monitor refuses and several give
        // PortalSecondMonitor.
        if (virtualForced || !facts.multipleMonitors())
            return refused(CaptureError::NoVirtualMonitor,
                           QStringLiteral("the extended screen has no virtual monitor"));
        return chosen(CaptureBackendKind::PortalSecondMonitor);
    }

    // Run on every path that reaches here, including a Window target on a Wayland session.
    const X11DisplayCheck check = facts.x11Check();
    if (check.verdict == X11DisplayCheck::Verdict::NoDisplay)
        return refused(CaptureError::NoDisplay, check.reason);
    // Other programs' X windows show as they are; only the root is black.
    if (check.verdict == X11DisplayCheck::Verdict::Xwayland && isDesktop(target))
        return refused(CaptureError::BlackOnly, check.reason);
    // The grabbers would cast the primary screen in its place.
    if (target == CaptureTarget::Extended && !facts.multipleMonitors())
        return refused(CaptureError::NoVirtualMonitor,
                       QStringLiteral("the extended screen does not exist: the display shows one monitor"));
    // By now the display is usable and a desktop target is not an Xwayland root.
    return chosen(x11Kind(target, shmFailed, facts, forced));
}

// A window, a "getimage" value, a failed or missing shared memory each give GetImage; "shm" acts
// like no value here.
CaptureBackendKind CaptureBackend::x11Kind(CaptureTarget target, bool shmFailed, const CaptureFacts &facts,
                                           const QByteArray &forced)
{
    // Shared memory takes a monitor only, never a window.
    if (isDesktop(target) && forced != "getimage" && !shmFailed && facts.shmAvailable())
        return CaptureBackendKind::X11Shm;
    return CaptureBackendKind::X11GetImage;
}

CaptureBackend::CaptureBackend(StopCheck stop)
    : m_stop(std::move(stop))
{
}

CaptureBackend::~CaptureBackend() = default;

CaptureError CaptureBackend::open(const Request &request)
{
    // The variable is read again on each open, against the desktop's own facts.
    return open(request, m_desktop, qgetenv("CASTWELL_CAPTURE"));
}

CaptureError CaptureBackend::open(const Request &request, const CaptureFacts &facts, const QByteArray &forced)
{
    // Kept as a pointer so kind() can ask shmAvailable() again later.
    m_facts = &facts;
    m_forced = forced;
    m_target = request.target;
    // Whether shared memory works is asked when the grabber is made.
    m_choice = choose(request.target, true, facts, forced);
    if (m_choice.failed())
        return m_choice.failure;
    if (!isPortal(m_choice.kind))
        return CaptureError::None;

    // Shared because streamSource() hands this same object out as the ScreenSource.
    m_portal = std::make_shared<PortalCapture>();
    const CaptureError failure
        = m_portal->open(portalTarget(m_choice.kind), request.withInput, request.restoreToken, request.pointer, m_stop);
    // Stopped is copied too, so failed() is then true and failureReason() gives the portal's
    // error.
    if (failure != CaptureError::None) {
        m_choice.failure = failure;
        m_choice.reason = m_portal->error();
    }
    return failure;
}

// Example: opened on X11 with shared memory available, kind(false) gives X11Shm; after shared
// memory fails, kind(true) gives X11GetImage.
CaptureBackendKind CaptureBackend::kind(bool shmFailed) const
{
    if (m_choice.kind == CaptureBackendKind::X11Shm || m_choice.kind == CaptureBackendKind::X11GetImage)
        return x11Kind(m_target, shmFailed, *m_facts, m_forced);
    return m_choice.kind;
}

// The portal's one stream is returned on each call, while a new virtual-monitor source is made on
// each call.
std::shared_ptr<ScreenSource> CaptureBackend::streamSource()
{
    if (m_portal)
        return m_portal;
    if (m_choice.kind == CaptureBackendKind::VirtualMonitor)
        return std::make_shared<VirtualMonitorSource>(m_stop);
    return nullptr;
}

// True exactly when streamSource() returns non-null.
bool CaptureBackend::isStream() const
{
    return m_portal || m_choice.kind == CaptureBackendKind::VirtualMonitor;
}

QSize CaptureBackend::streamSize() const
{
    if (m_portal)
        return m_portal->size();
    if (m_choice.kind == CaptureBackendKind::VirtualMonitor)
        return VirtualMonitorStream::instance().geometry().size();
    // An empty size for the X11 kinds, whose size comes from the X server.
    return QSize();
}

QString CaptureBackend::goneReason() const
{
    // Only an unplugged virtual monitor is reported here; the portal and X11 kinds give an empty
    // reason.
    if (m_choice.kind == CaptureBackendKind::VirtualMonitor && !VirtualMonitorStream::instance().isPluggedIn())
        return VirtualMonitorSource::goneReason();
    return QString();
}

// Without a portal these three give false, an empty token and an empty input target.
bool CaptureBackend::restoreTokenRefused() const
{
    return m_portal && m_portal->restoreTokenRefused();
}

QString CaptureBackend::newRestoreToken() const
{
    return m_portal ? m_portal->newRestoreToken() : QString();
}

PortalScreenCast::InputTarget CaptureBackend::inputTarget() const
{
    return m_portal ? m_portal->inputTarget() : PortalScreenCast::InputTarget();
}
