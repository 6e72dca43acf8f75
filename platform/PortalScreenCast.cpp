/*
 * Drives the ScreenCast portal through a fixed order of calls: a property read that checks the
 * version and the offered sources and cursor modes, then CreateSession, SelectSources and Start,
 * each as a request answered through PortalRequest, and afterwards OpenPipeWireRemote for a
 * descriptor. m_session holds the session path from just before CreateSession on, and close sends
 * Session.Close for it. A stop or time-out in any request closes the session at once, while a
 * refusal or failure leaves it for the next start or the destructor. m_error keeps text for the
 * last failure, and the stream list and restore token are filled only by a successful Start.
 */
#include "PortalScreenCast.h"

#include "DBusWait.h"
#include "PortalRequest.h"
#include "QsLog.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>

namespace {

const QString DesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ScreenCastInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString SessionInterface = QStringLiteral("org.freedesktop.portal.Session");
const QString SessionPrefix = QStringLiteral("/org/freedesktop/portal/desktop/session/");
// Restore tokens came with version 4.
const uint PersistVersion = 4;
// Kept until revoked, across restarts of the program.
const uint PersistPermanent = 2;
// A reported side outside 1 to this leaves Stream::size invalid, and streamPoint then clamps only
// at the near edges.
const int MaxStreamSide = 16384;

// CallFailed becomes Unavailable rather than Failed, and Stopped leaves the switch to reach the
// final return, which also catches any value outside the enumerators.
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
    // A missing key gives an invalid variant, which fails here; on any false return both outputs
    // are left untouched.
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
    // Only a value actually stored as an object path is unwrapped; any other value, a plain string
    // among them, goes through toString, and an absent key gives an empty text.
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
    close();
}

// No answer is awaited; the portal also ends the session when our
// connection to the bus goes.
void PortalScreenCast::close()
{
    // This also makes a second close, such as the destructor's after a request already closed the
    // session, do nothing.
    if (m_session.isEmpty())
        return;
    // send returns at once, so close never blocks, not even in the destructor; the path is cleared
    // whether or not the message reaches the portal.
    m_bus->send(QDBusMessage::createMethodCall(PortalRequest::Service, m_session, SessionInterface,
                                              QStringLiteral("Close")));
    m_session.clear();
    m_sessionOpen = false;
}

PortalScreenCast::Result PortalScreenCast::readProperties(const StopCheck &stop)
{
    QDBusMessage call = QDBusMessage::createMethodCall(PortalRequest::Service, DesktopPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
    call << ScreenCastInterface;
    QDBusMessage reply;
    // GetAll reads the interface's version, source types and cursor modes in one round trip.
    const DBusWait::Result wait = DBusWait::call(*m_bus, call, stop, CallTimeoutMs, &reply);
    if (wait != DBusWait::Result::Done) {
        m_error = QStringLiteral("no answer from the portal");
        // Any wait result other than Done or Stopped is reported as a time-out.
        return wait == DBusWait::Result::Stopped ? Result::Stopped : Result::TimedOut;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        m_error = reply.errorName() + QLatin1Char(' ') + reply.errorMessage();
        return Result::Unavailable;
    }
    const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    m_version = properties.value(QStringLiteral("version")).toUInt();
    m_sourceTypes = properties.value(QStringLiteral("AvailableSourceTypes")).toUInt();
    m_cursorModes = properties.value(QStringLiteral("AvailableCursorModes")).toUInt();
    // A missing version key yields 0 through toUInt, and that is taken as no screen cast interface
    // on this portal.
    if (m_version == 0) {
        m_error = QStringLiteral("the portal has no screen cast");
        return Result::Unavailable;
    }
    return Result::Started;
}

PortalScreenCast::Result PortalScreenCast::request(const QString &method, const QVariantList &arguments,
                                                   QVariantMap options, const StopCheck &stop,
                                                   int timeoutMs, QVariantMap *results)
{
    // Within a session an abandoned request is ended by closing the session.
    PortalRequest request(*m_bus, m_sessionOpen ? PortalRequest::Abandon::LeaveToSession
                                                : PortalRequest::Abandon::CloseRequest);
    // The portal names the request after handle_token; options is taken by value, so the caller's
    // map is not changed by this insert.
    options.insert(QStringLiteral("handle_token"), request.token());
    QDBusMessage call = QDBusMessage::createMethodCall(PortalRequest::Service, DesktopPath, ScreenCastInterface, method);
    QVariantList all = arguments;
    all << options;
    call.setArguments(all);
    const PortalRequest::Outcome outcome = request.run(call, stop, timeoutMs);
    // CallFailed keeps PortalRequest's own error text, any other unsuccessful outcome gets a
    // generic message, and the results are copied out in every case.
    if (outcome == PortalRequest::Outcome::CallFailed)
        m_error = method + QStringLiteral(": ") + request.error();
    else if (outcome != PortalRequest::Outcome::Success)
        m_error = method + QStringLiteral(" did not succeed");
    *results = request.results();
    const Result result = resultOf(outcome);
    // A refusal or failure returns without closing; the next start or the destructor closes that
    // session.
    if (result == Result::Stopped || result == Result::TimedOut)
        close();
    return result;
}

PortalScreenCast::Result PortalScreenCast::start(Source source, const QString &restoreToken,
                                                 const StopCheck &stop, int startTimeoutMs)
{
    // Each start begins from nothing: an earlier session is closed and its streams, token and
    // error text are cleared, so a failure never leaves old results behind.
    close();
    m_streams.clear();
    m_restoreToken.clear();
    m_error.clear();

    if (!m_bus->isConnected()) {
        m_error = QStringLiteral("no session bus");
        return Result::Unavailable;
    }
    Result result = readProperties(stop);
    if (result != Result::Started)
        return result;
    // The source's value is one bit of the AvailableSourceTypes mask: Window (2) against a mask of
    // 1 fails here, before any session exists.
    if (!(m_sourceTypes & uint(source))) {
        m_error = QStringLiteral("the portal offers no such source");
        return Result::Unavailable;
    }

    QVariantMap results;
    const QString sessionToken = PortalRequest::newToken();
    QVariantMap sessionOptions;
    sessionOptions.insert(QStringLiteral("session_handle_token"), sessionToken);
    // The expected path is built before CreateSession answers, so close can reach the session even
    // when that request is stopped or times out.
    m_session = SessionPrefix + PortalRequest::senderElement(*m_bus) + QLatin1Char('/') + sessionToken;
    result = request(QStringLiteral("CreateSession"), {}, sessionOptions, stop, CallTimeoutMs, &results);
    if (result != Result::Started)
        return result;
    m_sessionOpen = true;
    // A session_handle in the results replaces the computed path; pathText accepts it as an object
    // path or as a string.
    const QString handle = pathText(results.value(QStringLiteral("session_handle")));
    if (!handle.isEmpty())
        m_session = handle;
    const QVariant session = QVariant::fromValue(QDBusObjectPath(m_session));

    QVariantMap select;
    select.insert(QStringLiteral("types"), uint(source));
    select.insert(QStringLiteral("multiple"), false);
    // The richest offered mode wins, Metadata (4) over Embedded (2): a mask of 3 gives Embedded,
    // and with neither bit set no cursor_mode is sent.
    if (m_cursorModes & uint(CursorMode::Metadata))
        m_cursorMode = CursorMode::Metadata;
    else if (m_cursorModes & uint(CursorMode::Embedded))
        m_cursorMode = CursorMode::Embedded;
    else
        m_cursorMode = CursorMode::Default;
    if (m_cursorMode != CursorMode::Default)
        select.insert(QStringLiteral("cursor_mode"), uint(m_cursorMode));
    // Portals older than PersistVersion never receive persist_mode or a restore token.
    if (m_version >= PersistVersion) {
        select.insert(QStringLiteral("persist_mode"), PersistPermanent);
        if (!restoreToken.isEmpty())
            select.insert(QStringLiteral("restore_token"), restoreToken);
    }
    result = request(QStringLiteral("SelectSources"), {session}, select, stop, CallTimeoutMs, &results);
    if (result != Result::Started)
        return result;

    // Start's second argument is the parent window identifier, left empty, and it gets
    // startTimeoutMs because the user may have to answer a dialog.
    result = request(QStringLiteral("Start"), {session, QString()}, {}, stop, startTimeoutMs, &results);
    if (result != Result::Started) {
        QLOG_INFO() << "Screen cast portal: not started," << m_error;
        return result;
    }
    // Read before readStreams, so the token is kept even when Start brought no stream.
    m_restoreToken = results.value(QStringLiteral("restore_token")).toString();
    if (!readStreams(results)) {
        m_error = QStringLiteral("Start brought no stream");
        return Result::Failed;
    }
    // readStreams returned true only with at least one stream stored, so front is valid here.
    QLOG_INFO() << "Screen cast portal: started," << int(m_streams.size()) << "stream(s), first"
                << m_streams.front().nodeId << m_streams.front().size;
    return Result::Started;
}

bool PortalScreenCast::readStreams(const QVariantMap &results)
{
    const QVariant value = results.value(QStringLiteral("streams"));
    if (!value.canConvert<QDBusArgument>())
        return false;
    const QDBusArgument arg = qvariant_cast<QDBusArgument>(value);
    // Any other layout, an absent key included, counts as no stream rather than being read in
    // part.
    if (arg.currentSignature() != QLatin1String("a(ua{sv})"))
        return false;
    arg.beginArray();
    while (!arg.atEnd()) {
        Stream stream;
        QVariantMap properties;
        arg.beginStructure();
        // Each entry is a node id followed by its property map, in which position and size are
        // optional keys.
        arg >> stream.nodeId >> properties;
        arg.endStructure();
        int x = 0;
        int y = 0;
        if (readPair(properties.value(QStringLiteral("position")), &x, &y))
            stream.position = QPoint(x, y);
        int width = 0;
        int height = 0;
        if (readPair(properties.value(QStringLiteral("size")), &width, &height) && width > 0 && height > 0
            && width <= MaxStreamSide && height <= MaxStreamSide)
            stream.size = QSize(width, height);
        // Entries past MaxStreams are still read out of the array, only not stored, so the
        // argument reaches its end for endArray.
        if (int(m_streams.size()) < MaxStreams)
            m_streams.push_back(stream);
    }
    arg.endArray();
    return !m_streams.empty();
}

UniqueFd PortalScreenCast::openPipeWireRemote(const StopCheck &stop)
{
    // Before start or after close there is no session, and an invalid descriptor comes back
    // without any call.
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
    // F_DUPFD_CLOEXEC gives a duplicate numbered 3 or higher that closes on exec, so it stays
    // clear of the standard streams and is not inherited by started programs; the returned
    // UniqueFd owns it.
    return UniqueFd(fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 3));
}
