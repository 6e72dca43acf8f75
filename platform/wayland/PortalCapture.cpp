/*
 * Opens a portal screen cast and reads its PipeWire stream. open asks the portal, with input
 * devices when asked, and records what became of the restore token. It then opens the PipeWire
 * remote and builds a grabber on the first stream's node, set up before it is started. Each
 * failure stores a reason in m_error and maps to a CaptureError, which is Stopped when the stop
 * check has fired. grab checks the session's end, which arrives on the bus, before each stream
 * grab and keeps Ended or Error once reached. The other methods forward to the grabber and give
 * empty answers before one exists.
 */
#include "PortalCapture.h"

#include "QsLog.h"

namespace {

// Failed and TimedOut both become PortalFailed; Stopped, and any value the switch does not name,
// falls through to Stopped.
CaptureError failureOf(PortalScreenCast::Result result)
{
    switch (result) {
    case PortalScreenCast::Result::Started:
        return CaptureError::None;
    case PortalScreenCast::Result::Refused:
        return CaptureError::Refused;
    case PortalScreenCast::Result::Unavailable:
        return CaptureError::NoPortal;
    case PortalScreenCast::Result::Failed:
    case PortalScreenCast::Result::TimedOut:
        return CaptureError::PortalFailed;
    case PortalScreenCast::Result::Stopped:
        break;
    }
    return CaptureError::Stopped;
}

// Refused gets a fixed text and ignores portalError; TimedOut and Unavailable prefix it; every
// other result passes it through unchanged.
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

PortalCapture::~PortalCapture() = default;

CaptureError PortalCapture::open(Target target, bool withInput, const QString &restoreToken,
                                 PipeWireGrabber::CursorListener pointer, const StopCheck &stop)
{
    const PortalScreenCast::Source source
        = target == Target::Window ? PortalScreenCast::Source::Window : PortalScreenCast::Source::Monitor;
    // Only Screen passes the restore token, so SecondMonitor, which also casts a monitor, and
    // Window start with an empty token and the dialog every time.
    const bool screen = target == Target::Screen;
    const QString token = screen ? restoreToken : QString();
    const PortalScreenCast::Result result
        = withInput ? m_cast.startRemoteDesktop(source, PortalScreenCast::AllDevices, token, stop, DialogTimeoutMs)
                    : m_cast.start(source, token, stop, DialogTimeoutMs);
    // Recorded before the result is checked, so the caller learns of a refused token even when the
    // start failed.
    m_tokenRefused = screen && m_cast.tokenRefused();
    if (result != PortalScreenCast::Result::Started) {
        m_error = reasonOf(result, m_cast.error());
        return failureOf(result);
    }
    if (screen)
        m_newToken = m_cast.restoreToken();

    UniqueFd remote = m_cast.openPipeWireRemote(stop);
    if (!remote.isValid()) {
        m_error = m_cast.error();
        // stop is called only when it is set; a fired stop turns the failure into Stopped.
        return stop && stop() ? CaptureError::Stopped : CaptureError::PortalFailed;
    }
    // Only the first stream the portal returned is read.
    m_grabber = std::make_unique<PipeWireGrabber>(std::move(remote), m_cast.streams().front().nodeId, stop);
    // m_lending carries a setLending made before open over to the new grabber.
    m_grabber->setLending(m_lending);
    m_grabber->setCropped(source == PortalScreenCast::Source::Window);
    m_grabber->setCursorListener(std::move(pointer));
    if (!m_grabber->start(StreamTimeoutMs)) {
        m_error = QStringLiteral("the screen cast stream did not start");
        return stop && stop() ? CaptureError::Stopped : CaptureError::PortalFailed;
    }
    if (withInput && m_cast.devices() == 0)
        QLOG_WARN() << "The desktop allowed no remote interaction: receiver input is dropped";
    QLOG_INFO() << "Capture through the screen cast portal:" << m_grabber->streamSize().width() << "x"
                << m_grabber->streamSize().height()
                << (m_cast.cursorMode() == PortalScreenCast::CursorMode::Metadata ? "pointer beside the pictures"
                                                                                  : "pointer in the pictures");
    return CaptureError::None;
}

CaptureStatus PortalCapture::grab()
{
    // Ended and Error are final: later calls return them without touching the grabber.
    if (m_status == CaptureStatus::Ended || m_status == CaptureStatus::Error)
        return m_status;
    // The session's end is heard on the bus, often before the stream's.
    const QString closed = m_cast.endReason();
    if (!closed.isEmpty()) {
        m_endReason = closed;
        m_status = CaptureStatus::Ended;
        return m_status;
    }
    // m_grabber is dereferenced unchecked, so grab belongs after an open that returned None.
    m_status = m_grabber->grab();
    if (m_status == CaptureStatus::Ended)
        m_endReason = m_grabber->endReason();
    else if (m_status == CaptureStatus::Error)
        m_endReason = QStringLiteral("the screen cast stream failed");
    return m_status;
}

QSize PortalCapture::size() const
{
    return m_grabber ? m_grabber->size() : QSize();
}

const unsigned char *PortalCapture::pixels() const
{
    return m_grabber ? m_grabber->pixels() : nullptr;
}

QSize PortalCapture::pixelsSize() const
{
    return m_grabber ? m_grabber->pixelsSize() : QSize();
}

void PortalCapture::setDrawCursor(bool draw)
{
    if (m_grabber)
        m_grabber->setDrawCursor(draw);
}

void PortalCapture::setLending(bool lend)
{
    m_lending = lend;
    if (m_grabber)
        m_grabber->setLending(lend);
}

PictureView PortalCapture::picture() const
{
    return m_grabber ? m_grabber->picture() : PictureView();
}

void PortalCapture::release()
{
    if (m_grabber)
        m_grabber->release();
}

void PortalCapture::keep()
{
    if (m_grabber)
        m_grabber->keep();
}
