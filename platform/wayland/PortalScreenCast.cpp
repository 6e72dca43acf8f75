/*
 * Opens a screen cast or remote desktop session through the desktop portal and reads the PipeWire
 * streams it grants. begin runs beginOnce, and again without the restore token when a call
 * carrying that token failed; beginOnce goes checkOffer, createSession, selectDevices for a remote
 * desktop, selectSources and startSession in that order, each portal step through request, which
 * wraps a PortalRequest and cuts its wait short once the PortalSessionWatch reports the session's
 * end. The members that beginOnce resets (session path, streams, restore token, devices, error)
 * are read afterwards by inputTarget, openPipeWireRemote and endReason, and close sends the
 * session's Close and drops the watch.
 */
#include "PortalScreenCast.h"

#include "DBusWait.h"
#include "PortalRequest.h"
#include "PortalSessionWatch.h"
#include "QsLog.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>

#include <fcntl.h>

namespace {

const QString DesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ScreenCastInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString RemoteDesktopInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString SessionInterface = QStringLiteral("org.freedesktop.portal.Session");
const QString SessionPrefix = QStringLiteral("/org/freedesktop/portal/desktop/session/");
// Restore tokens came with version 4.
const uint PersistVersion = 4;
// Kept until revoked, across restarts of the program.
const uint PersistPermanent = 2;
// A remote desktop session's restore token came with its version 2.
const uint RemotePersistVersion = 2;
// A stream side that is not positive or is above this leaves the stream's size at its default
// instead of taking the portal's value.
const int MaxStreamSide = 16384;
// How long a request whose session has ended still waits for its Response.
const int EndAnswerGraceMs = 300;

// Stopped falls out of the switch to the return after it, as would any value the switch does not
// name.
PortalScreenCast::Result resultOf(PortalRequest::Outcome outcome)
{
    switch (outcome) {
    case PortalRequest::Outcome::Success:
        return PortalScreenCast::Result::Started;
    case PortalRequest::Outcome::Refused:
        return PortalScreenCast::Result::Refused;
    case PortalRequest::Outcome::Failed:
        return PortalScreenCast::Result::Failed;
    case PortalRequest::Outcome::CallFailed:
        return PortalScreenCast::Result::Unavailable;
    case PortalRequest::Outcome::TimedOut:
        return PortalScreenCast::Result::TimedOut;
    case PortalRequest::Outcome::Stopped:
        break;
    }
    return PortalScreenCast::Result::Stopped;
}

// An "(ii)" pair inside a stream's properties.
bool readPair(const QVariant &value, int *first, int *second)
{
    // A value that is not a D-Bus structure of exactly two ints returns false and leaves *first
    // and *second untouched.
    if (!value.canConvert<QDBusArgument>())
        return false;
    const QDBusArgument arg = qvariant_cast<QDBusArgument>(value);
    if (arg.currentSignature() != QLatin1String("(ii)"))
        return false;
    arg.beginStructure();
    arg >> *first >> *second;
    arg.endStructure();
    return true;
}

QString pathText(const QVariant &value)
{
    // The session handle may come as an object path or as plain text; the exact type check keeps a
    // path from going through toString.
    if (value.canConvert<QDBusObjectPath>() && value.userType() == qMetaTypeId<QDBusObjectPath>())
        return qvariant_cast<QDBusObjectPath>(value).path();
    return value.toString();
}

} // namespace

PortalScreenCast::PortalScreenCast()
    : m_bus(std::make_unique<QDBusConnection>(QDBusConnection::sessionBus()))
{
}

PortalScreenCast::~PortalScreenCast()
{
    // A session still held gets its Close sent, so destroying the object leaves no portal session
    // open on our side.
    close();
}

// No answer is awaited; the portal also ends the session when our
// connection to the bus goes.
void PortalScreenCast::close()
{
    // The watch goes first and even when there is no session, so endReason returns empty after any
    // close.
    m_watch.reset();
    if (m_session.isEmpty())
        return;
    QDBusMessage call
        = QDBusMessage::createMethodCall(PortalRequest::Service, m_session, SessionInterface, QStringLiteral("Close"));
    // A portal that has gone is not started again just to hear it.
    call.setAutoStartService(false);
    m_bus->send(call);
    // Clearing m_session makes a repeated close, or the destructor's, send nothing.
    m_session.clear();
    m_sessionOpen = false;
}

PortalScreenCast::Result PortalScreenCast::readProperties(const QString &interface, const StopCheck &stop,
                                                          QVariantMap *properties)
{
    QDBusMessage call = QDBusMessage::createMethodCall(PortalRequest::Service, DesktopPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
    call << interface;
    QDBusMessage reply;
    // A stop ends the wait as Stopped and its own time running out as TimedOut; both leave
    // *properties untouched.
    const DBusWait::Result wait = DBusWait::call(*m_bus, call, stop, CallTimeoutMs, &reply);
    if (wait != DBusWait::Result::Done) {
        m_error = QStringLiteral("the portal did not answer within %1 s").arg(CallTimeoutMs / 1000);
        return wait == DBusWait::Result::Stopped ? Result::Stopped : Result::TimedOut;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // There, but it let the call's time run out.
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")) {
            m_error = QStringLiteral("the portal did not answer within %1 s").arg(CallTimeoutMs / 1000);
            return Result::TimedOut;
        }
        m_error = reply.errorName() + QLatin1Char(' ') + reply.errorMessage();
        return Result::Unavailable;
    }
    *properties = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    return Result::Started;
}

PortalScreenCast::Result PortalScreenCast::readProperties(const StopCheck &stop)
{
    QVariantMap properties;
    const Result result = readProperties(ScreenCastInterface, stop, &properties);
    if (result != Result::Started)
        return result;
    // Properties the portal does not report read as 0; a version of 0 means no screen cast, while
    // missing source types fail later in checkOffer.
    m_version = properties.value(QStringLiteral("version")).toUInt();
    m_sourceTypes = properties.value(QStringLiteral("AvailableSourceTypes")).toUInt();
    m_cursorModes = properties.value(QStringLiteral("AvailableCursorModes")).toUInt();
    if (m_version == 0) {
        m_error = QStringLiteral("the portal has no screen cast");
        return Result::Unavailable;
    }
    return Result::Started;
}

PortalScreenCast::Result PortalScreenCast::request(const QString &interface, const QString &method,
                                                   const QVariantList &arguments, QVariantMap options,
                                                   const StopCheck &stop, int timeoutMs, QVariantMap *results)
{
    // Within a screen cast session an abandoned request is ended by closing
    // the session. A remote desktop session's Close leaves its dialog on the
    // screen (GNOME 43): there the request is closed first.
    const bool leave = m_sessionOpen && !(m_remoteDesktop && method == QLatin1String("Start"));
    // leave is true inside an open session except for a remote desktop's Start; before
    // CreateSession succeeds there is no session to close, so the request closes itself.
    PortalRequest request(*m_bus, leave ? PortalRequest::Abandon::LeaveToSession : PortalRequest::Abandon::CloseRequest);
    options.insert(QStringLiteral("handle_token"), request.token());
    QDBusMessage call = QDBusMessage::createMethodCall(PortalRequest::Service, DesktopPath, interface, method);
    QVariantList all = arguments;
    all << options;
    call.setArguments(all);
    // The portal leaving or closing the session ends the wait as a stop
    // would; the wait runs this thread's events, which bring the notice. A
    // declined dialog closes the session too, beside its Response: that
    // answer, if it comes with the end, is the outcome.
    QElapsedTimer endedFor;
    // Once the watch first reports an end, the request still gets EndAnswerGraceMs for a Response
    // that came with it: an end first seen at 0 ms stops the wait at the first check at or after
    // 300 ms.
    const auto stopOrEnded = [this, &stop, &endedFor] {
        if (stop && stop())
            return true;
        if (!m_watch || m_watch->endReasonSoFar().isEmpty())
            return false;
        if (!endedFor.isValid())
            endedFor.start();
        return endedFor.elapsed() >= EndAnswerGraceMs;
    };
    // The reply wait is capped at CallTimeoutMs, while the Response may take the whole timeoutMs,
    // which for Start is the caller's dialog time.
    const PortalRequest::Outcome outcome = request.run(call, stopOrEnded, timeoutMs, CallTimeoutMs);
    *results = request.results();
    const QString ended = m_watch ? m_watch->endReasonSoFar() : QString();
    const bool answered = outcome == PortalRequest::Outcome::Success || outcome == PortalRequest::Outcome::Refused
        || outcome == PortalRequest::Outcome::Failed;
    // With no portal answer, no stop by the caller and a session that has ended, the end itself
    // becomes the error and the session is closed.
    if (!answered && !(stop && stop()) && !ended.isEmpty()) {
        m_error = method + QStringLiteral(": ") + ended;
        close();
        return Result::Failed;
    }
    if (outcome == PortalRequest::Outcome::CallFailed) {
        m_error = method + QStringLiteral(": ") + request.error();
        // Records whether the failing call carried a restore token, which is what lets begin try
        // again without it.
        m_tokenFailed = options.contains(QStringLiteral("restore_token"));
    } else if (outcome == PortalRequest::Outcome::TimedOut && request.replyTimedOut()) {
        // The reply wait was the shorter of the two limits, so the message names that one; e.g. a
        // limit of 25000 ms shows as 25 s.
        m_error = QStringLiteral("%1: the portal did not answer within %2 s")
                      .arg(method)
                      .arg(qMin(timeoutMs, CallTimeoutMs) / 1000);
    } else if (outcome == PortalRequest::Outcome::TimedOut) {
        m_error = QStringLiteral("%1: no response within %2 s").arg(method).arg(timeoutMs / 1000);
    } else if (outcome != PortalRequest::Outcome::Success) {
        m_error = method + QStringLiteral(" did not succeed");
    }
    const Result result = resultOf(outcome);
    // Only Stopped and TimedOut close the session here; Refused and Failed leave it to the next
    // beginOnce or to close.
    if (result == Result::Stopped || result == Result::TimedOut)
        close();
    return result;
}

PortalScreenCast::Result PortalScreenCast::start(Source source, const QString &restoreToken,
                                                 const StopCheck &stop, int startTimeoutMs)
{
    return begin(source, 0, restoreToken, stop, startTimeoutMs);
}

PortalScreenCast::Result PortalScreenCast::startRemoteDesktop(Source source, uint devices,
                                                              const QString &restoreToken, const StopCheck &stop,
                                                              int startTimeoutMs)
{
    // Asking for no input device clears the session, streams, token and devices just as a failed
    // start would, so inputTarget sees nothing old.
    if ((devices & AllDevices) == 0) {
        close();
        m_streams.clear();
        m_restoreToken.clear();
        m_remoteDesktop = false;
        m_devices = 0;
        m_error = QStringLiteral("no input device asked for");
        return Result::Unavailable;
    }
    // Bits outside AllDevices are dropped before the portal sees them.
    return begin(source, devices & AllDevices, restoreToken, stop, startTimeoutMs);
}

// devices 0: a plain screen cast session. A refused token costs one more
// try, without it.
PortalScreenCast::Result PortalScreenCast::begin(Source source, uint devices, const QString &restoreToken,
                                                 const StopCheck &stop, int startTimeoutMs)
{
    m_tokenRefused = false;
    QString token = restoreToken;
    // An overlong token is left out and counted as refused, so m_tokenRefused is set without any
    // portal call.
    if (token.size() > MaxRestoreTokenChars) {
        QLOG_WARN() << "Screen cast portal: a restore token of" << token.size() << "characters is not passed";
        m_tokenRefused = true;
        token.clear();
    }
    Result result = beginOnce(source, devices, token, stop, startTimeoutMs);
    // The second try runs only when a call that carried the token failed, the token was not empty
    // and the caller has not stopped; m_tokenRefused then tells the caller its token was not used.
    if (m_tokenFailed && !token.isEmpty() && !(stop && stop())) {
        QLOG_WARN() << "Screen cast portal: the restore token was refused," << m_error.left(300)
                    << "- asking without it";
        m_tokenRefused = true;
        result = beginOnce(source, devices, QString(), stop, startTimeoutMs);
    }
    return result;
}

PortalScreenCast::Result PortalScreenCast::beginOnce(Source source, uint devices, const QString &restoreToken,
                                                     const StopCheck &stop, int startTimeoutMs)
{
    // Each try starts from a closed session and cleared results, so nothing from a failed first
    // try reaches the second.
    close();
    m_tokenFailed = false;
    m_streams.clear();
    m_restoreToken.clear();
    m_error.clear();
    // Fixed before checkOffer, which reads the remote desktop properties only when this is set;
    // m_devices stays 0 until Start names the granted devices.
    m_remoteDesktop = devices != 0;
    m_devices = 0;

    Result result = checkOffer(source, &devices, stop);
    if (result != Result::Started)
        return result;
    // The session's kind is that of the interface that creates it; the
    // screen cast's calls then work on a remote desktop session too.
    const QString sessionInterface = m_remoteDesktop ? RemoteDesktopInterface : ScreenCastInterface;
    result = createSession(sessionInterface, stop);
    if (result != Result::Started)
        return result;
    const QVariant session = QVariant::fromValue(QDBusObjectPath(m_session));
    if (m_remoteDesktop) {
        // Devices are selected before sources, and both calls get the same restore token.
        result = selectDevices(session, devices, restoreToken, stop);
        if (result != Result::Started)
            return result;
    }
    result = selectSources(session, source, restoreToken, stop);
    if (result != Result::Started)
        return result;
    return startSession(sessionInterface, session, stop, startTimeoutMs);
}

// Whether the portal offers the source and, for a remote desktop, any of
// the devices asked for (*devices keeps those it offers).
PortalScreenCast::Result PortalScreenCast::checkOffer(Source source, uint *devices, const StopCheck &stop)
{
    if (!m_bus->isConnected()) {
        m_error = QStringLiteral("no session bus");
        return Result::Unavailable;
    }
    Result result = readProperties(stop);
    if (result != Result::Started)
        return result;
    // source must be a bit the portal's AvailableSourceTypes mask has set; with a mask of 6, a
    // source of 1 fails here.
    if (!(m_sourceTypes & uint(source))) {
        m_error = QStringLiteral("the portal offers no such source");
        return Result::Unavailable;
    }
    if (!m_remoteDesktop)
        return Result::Started;
    QVariantMap properties;
    result = readProperties(RemoteDesktopInterface, stop, &properties);
    if (result != Result::Started)
        return result;
    m_remoteVersion = properties.value(QStringLiteral("version")).toUInt();
    m_deviceTypes = properties.value(QStringLiteral("AvailableDeviceTypes")).toUInt();
    if (m_remoteVersion == 0) {
        m_error = QStringLiteral("the portal has no remote desktop");
        return Result::Unavailable;
    }
    *devices &= m_deviceTypes;
    if (*devices == 0) {
        m_error = QStringLiteral("the portal offers none of the input devices");
        return Result::Unavailable;
    }
    return Result::Started;
}

PortalScreenCast::Result PortalScreenCast::createSession(const QString &sessionInterface, const StopCheck &stop)
{
    QVariantMap results;
    // The session path is predicted before CreateSession from the bus name and a fresh token, the
    // same way PortalRequest predicts request paths.
    const QString sessionToken = PortalRequest::newToken();
    QVariantMap sessionOptions;
    sessionOptions.insert(QStringLiteral("session_handle_token"), sessionToken);
    m_session = SessionPrefix + PortalRequest::senderElement(*m_bus) + QLatin1Char('/') + sessionToken;
    // Before the session exists, so that no notice of its end is missed.
    m_watch = std::make_unique<PortalSessionWatch>(*m_bus, PortalRequest::Service, m_session);
    const Result result = request(sessionInterface, QStringLiteral("CreateSession"), {}, sessionOptions, stop,
                                  CallTimeoutMs, &results);
    if (result != Result::Started)
        return result;
    m_sessionOpen = true;
    const QString handle = pathText(results.value(QStringLiteral("session_handle")));
    // A different session_handle from the portal is adopted and gets a watch of its own; the watch
    // on the predicted path is dropped.
    if (!handle.isEmpty() && handle != m_session) {
        m_session = handle;
        m_watch = std::make_unique<PortalSessionWatch>(*m_bus, PortalRequest::Service, m_session);
    }
    return Result::Started;
}

PortalScreenCast::Result PortalScreenCast::selectDevices(const QVariant &session, uint devices,
                                                         const QString &restoreToken, const StopCheck &stop)
{
    QVariantMap selectDevices;
    selectDevices.insert(QStringLiteral("types"), devices);
    // Persistence and the token go only to a remote desktop interface whose version supports them;
    // older ones get just the device types.
    if (m_remoteVersion >= RemotePersistVersion) {
        selectDevices.insert(QStringLiteral("persist_mode"), PersistPermanent);
        if (!restoreToken.isEmpty())
            selectDevices.insert(QStringLiteral("restore_token"), restoreToken);
    }
    QVariantMap results;
    return request(RemoteDesktopInterface, QStringLiteral("SelectDevices"), {session}, selectDevices, stop,
                   CallTimeoutMs, &results);
}

PortalScreenCast::Result PortalScreenCast::selectSources(const QVariant &session, Source source,
                                                         const QString &restoreToken, const StopCheck &stop)
{
    QVariantMap select;
    select.insert(QStringLiteral("types"), uint(source));
    select.insert(QStringLiteral("multiple"), false);
    // Metadata is preferred over Embedded; when neither is offered no cursor_mode goes out and the
    // portal's default applies.
    if (m_cursorModes & uint(CursorMode::Metadata))
        m_cursorMode = CursorMode::Metadata;
    else if (m_cursorModes & uint(CursorMode::Embedded))
        m_cursorMode = CursorMode::Embedded;
    else
        m_cursorMode = CursorMode::Default;
    if (m_cursorMode != CursorMode::Default)
        select.insert(QStringLiteral("cursor_mode"), uint(m_cursorMode));
    // The portal refuses a screen cast's persist mode on a remote desktop
    // session (the call fails: "Remote desktop sessions cannot persist").
    if (m_version >= PersistVersion && !m_remoteDesktop) {
        select.insert(QStringLiteral("persist_mode"), PersistPermanent);
        if (!restoreToken.isEmpty())
            select.insert(QStringLiteral("restore_token"), restoreToken);
    }
    QVariantMap results;
    return request(ScreenCastInterface, QStringLiteral("SelectSources"), {session}, select, stop, CallTimeoutMs,
                   &results);
}

// Start asks the user (the dialog), hence its own time-out.
PortalScreenCast::Result PortalScreenCast::startSession(const QString &sessionInterface, const QVariant &session,
                                                        const StopCheck &stop, int startTimeoutMs)
{
    QVariantMap results;
    // Start gets the session, an empty parent window identifier and no options beyond the handle
    // token that request adds.
    const Result result = request(sessionInterface, QStringLiteral("Start"), {session, QString()}, {}, stop,
                                  startTimeoutMs, &results);
    const char *const kind = m_remoteDesktop ? "Remote desktop portal:" : "Screen cast portal:";
    if (result != Result::Started) {
        QLOG_INFO() << kind << "not started," << m_error;
        return result;
    }
    // An absent token reads as empty; an overlong one is dropped so that it is never handed back
    // to a later begin.
    m_restoreToken = results.value(QStringLiteral("restore_token")).toString();
    if (m_restoreToken.size() > MaxRestoreTokenChars) {
        QLOG_WARN() << "Screen cast portal: a restore token of" << m_restoreToken.size() << "characters is not kept";
        m_restoreToken.clear();
    }
    if (m_remoteDesktop)
        m_devices = results.value(QStringLiteral("devices")).toUInt() & AllDevices;
    // A Start without a usable stream counts as Failed; the session stays open until the next
    // begin or close.
    if (!readStreams(results)) {
        m_error = QStringLiteral("Start brought no stream");
        return Result::Failed;
    }
    if (m_remoteDesktop)
        QLOG_INFO() << kind << "started," << int(m_streams.size()) << "stream(s), first" << m_streams.front().nodeId
                    << m_streams.front().size << "input devices" << m_devices;
    else
        QLOG_INFO() << kind << "started," << int(m_streams.size()) << "stream(s), first" << m_streams.front().nodeId
                    << m_streams.front().size;
    return Result::Started;
}

QString PortalScreenCast::endReason()
{
    return m_watch ? m_watch->endReason() : QString();
}

PortalScreenCast::InputTarget PortalScreenCast::inputTarget() const
{
    InputTarget target;
    // An empty target means no remote desktop session with a stream; only the first stream is
    // offered for input.
    if (!m_remoteDesktop || m_session.isEmpty() || m_streams.empty())
        return target;
    target.session = m_session;
    target.devices = m_devices;
    target.stream = m_streams.front();
    return target;
}

bool PortalScreenCast::readStreams(const QVariantMap &results)
{
    const QVariant value = results.value(QStringLiteral("streams"));
    if (!value.canConvert<QDBusArgument>())
        return false;
    const QDBusArgument arg = qvariant_cast<QDBusArgument>(value);
    if (arg.currentSignature() != QLatin1String("a(ua{sv})"))
        return false;
    arg.beginArray();
    while (!arg.atEnd()) {
        Stream stream;
        QVariantMap properties;
        arg.beginStructure();
        arg >> stream.nodeId >> properties;
        arg.endStructure();
        int x = 0;
        int y = 0;
        // A missing or malformed position keeps the Stream's default position.
        if (readPair(properties.value(QStringLiteral("position")), &x, &y))
            stream.position = QPoint(x, y);
        int width = 0;
        int height = 0;
        if (readPair(properties.value(QStringLiteral("size")), &width, &height) && width > 0 && height > 0
            && width <= MaxStreamSide && height <= MaxStreamSide)
            stream.size = QSize(width, height);
        // Streams past MaxStreams are still read from the argument, keeping it in step, but are
        // not kept.
        if (int(m_streams.size()) < MaxStreams)
            m_streams.push_back(stream);
    }
    arg.endArray();
    // An array with no stream entries gives false, which startSession turns into Failed.
    return !m_streams.empty();
}

UniqueFd PortalScreenCast::openPipeWireRemote(const StopCheck &stop)
{
    // Without a session there is nothing to open, and m_error is left as it was.
    if (m_session.isEmpty())
        return UniqueFd();
    QDBusMessage call = QDBusMessage::createMethodCall(PortalRequest::Service, DesktopPath, ScreenCastInterface,
                                                       QStringLiteral("OpenPipeWireRemote"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap();
    QDBusMessage reply;
    if (DBusWait::call(*m_bus, call, stop, CallTimeoutMs, &reply) != DBusWait::Result::Done) {
        m_error = QStringLiteral("OpenPipeWireRemote: no answer");
        return UniqueFd();
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        m_error = QStringLiteral("OpenPipeWireRemote: ") + reply.errorMessage();
        return UniqueFd();
    }
    const QDBusUnixFileDescriptor fd = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    // The message keeps its own copy; ours outlives it.
    if (!fd.isValid()) {
        m_error = QStringLiteral("OpenPipeWireRemote: no descriptor");
        return UniqueFd();
    }
    // F_DUPFD_CLOEXEC makes a close-on-exec duplicate numbered 3 or higher that the returned
    // UniqueFd owns; a failed fcntl passes -1 to UniqueFd.
    return UniqueFd(fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 3));
}
