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
        return QStringLiteral("no answer from the screen cast portal within %1 s: %2")
            .arg(PortalCapture::DialogTimeoutMs / 1000)
            .arg(portalError);
    case PortalScreenCast::Result::Unavailable:
        return QStringLiteral("no screen cast portal: ") + portalError;
    default:
        return portalError;
    }
}

} // namespace

PortalCapture::~PortalCapture()
{
    DesktopPointer::clear();
}

int PortalCapture::open(PortalScreenCast::Source source, bool withInput, const StopCheck &stop)
{
    const bool screen = source == PortalScreenCast::Source::Monitor;
    const QString token = screen ? getScreenCastRestoreToken() : QString();
    const PortalScreenCast::Result result
        = withInput ? m_cast.startRemoteDesktop(source, PortalScreenCast::AllDevices, token, stop, DialogTimeoutMs)
                    : m_cast.start(source, token, stop, DialogTimeoutMs);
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

QSize PortalCapture::size() const
{
    return m_grabber ? m_grabber->streamSize() : QSize();
}
