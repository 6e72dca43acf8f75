#include "PortalCapture.h"

#include "DesktopPointer.h"
#include "KSWindowsSDK.h"
#include "QsLog.h"
#include "Settings.h"

namespace {

int failureOf(PortalScreenCast::Result result)
{
    switch (result) {
    case PortalScreenCast::Result::Started:
        return 0;
    case PortalScreenCast::Result::Refused:
        return CAPTURE_REFUSED;
    case PortalScreenCast::Result::Unavailable:
        return CAPTURE_NO_PORTAL;
    case PortalScreenCast::Result::Failed:
    case PortalScreenCast::Result::TimedOut:
        return CAPTURE_PORTAL_FAILED;
    case PortalScreenCast::Result::Stopped:
        break;
    }
    return -1;
}

QString reasonOf(PortalScreenCast::Result result, const QString &portalError)
{
    switch (result) {
    case PortalScreenCast::Result::Refused:
        return QStringLiteral("the user declined the screen cast");
    case PortalScreenCast::Result::TimedOut:
        return QStringLiteral("no answer from the screen cast portal: ") + portalError;
    case PortalScreenCast::Result::Unavailable:
        return QStringLiteral("no screen cast portal: ") + portalError;
    default:
        return portalError;
    }
}

} // namespace

PortalCapture::PortalCapture(std::shared_ptr<DesktopPointer> pointer)
    : m_pointer(std::move(pointer))
{
}

PortalCapture::~PortalCapture()
{
    // The stream's thread tells the pointer until the grabber goes.
    m_grabber.reset();
    if (m_pointer)
        m_pointer->clear();
}

int PortalCapture::open(Target target, bool withInput, const StopCheck &stop)
{
    const PortalScreenCast::Source source
        = target == Target::Window ? PortalScreenCast::Source::Window : PortalScreenCast::Source::Monitor;
    const bool screen = target == Target::Screen;
    const QString token = screen ? getScreenCastRestoreToken() : QString();
    const PortalScreenCast::Result result
        = withInput ? m_cast.startRemoteDesktop(source, PortalScreenCast::AllDevices, token, stop, DialogTimeoutMs)
                    : m_cast.start(source, token, stop, DialogTimeoutMs);
    // A token the portal refused would fail every later start the same way.
    if (screen && m_cast.tokenRefused())
        setScreenCastRestoreToken(QString());
    if (result != PortalScreenCast::Result::Started) {
        m_error = reasonOf(result, m_cast.error());
        return failureOf(result);
    }
    // A token is good for one start; the next cast needs the new one.
    if (screen && !m_cast.restoreToken().isEmpty())
        setScreenCastRestoreToken(m_cast.restoreToken());

    UniqueFd remote = m_cast.openPipeWireRemote(stop);
    if (!remote.isValid()) {
        m_error = m_cast.error();
        return stop && stop() ? -1 : CAPTURE_PORTAL_FAILED;
    }
    m_grabber = std::make_unique<PipeWireGrabber>(std::move(remote), m_cast.streams().front().nodeId, stop);
    m_grabber->setCropped(source == PortalScreenCast::Source::Window);
    // The pointer worker's positions: only the stream knows them here, and
    // a move that changes no picture must reach the receiver all the same.
    if (m_pointer)
        m_grabber->setCursorListener([pointer = m_pointer](const StreamCursor &cursor, const QSize &streamSize) {
            pointer->put(cursor.isVisible(), cursor.position(), streamSize);
        });
    if (!m_grabber->start(StreamTimeoutMs)) {
        m_error = QStringLiteral("the screen cast stream did not start");
        return stop && stop() ? -1 : CAPTURE_PORTAL_FAILED;
    }
    if (withInput && m_cast.devices() == 0)
        QLOG_WARN() << "The desktop allowed no remote interaction: receiver input is dropped";
    QLOG_INFO() << "Capture through the screen cast portal:" << m_grabber->streamSize().width() << "x"
                << m_grabber->streamSize().height()
                << (m_cast.cursorMode() == PortalScreenCast::CursorMode::Metadata ? "pointer beside the pictures"
                                                                                  : "pointer in the pictures");
    return 0;
}

CaptureStatus PortalCapture::grab()
{
    if (m_status == CaptureStatus::Ended || m_status == CaptureStatus::Error)
        return m_status;
    // The session's end is heard on the bus, often before the stream's.
    const QString closed = m_cast.endReason();
    if (!closed.isEmpty()) {
        m_endReason = closed;
        m_status = CaptureStatus::Ended;
        return m_status;
    }
    m_status = m_grabber->grab();
    if (m_status == CaptureStatus::Ended)
        m_endReason = m_grabber->endReason();
    else if (m_status == CaptureStatus::Error)
        m_endReason = QStringLiteral("the screen cast stream failed");
    return m_status;
}

// A window's stream has the monitor's size and the window as its crop
// region: the pictures, not the stream, have the size to encode.
QSize PortalCapture::size() const
{
    if (!m_grabber)
        return QSize();
    const QSize picture = m_grabber->pixelsSize();
    return picture.isEmpty() ? m_grabber->streamSize() : picture;
}
