/*
 * Carries one portal method call through to its Response signal. run subscribes to the request
 * path built from the bus's unique name and a fresh token, sends the call, then waits until
 * onResponse sets m_answered, moving the subscription if the reply names another handle. m_open
 * records that a dialog may still be up, so close, reached on stop, time-out or destruction, sends
 * Close at most once and only in CloseRequest mode. The destructor closes before it unsubscribes.
 */
#include "PortalRequest.h"

#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <atomic>

namespace {

const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString RequestPrefix = QStringLiteral("/org/freedesktop/portal/desktop/request/");
const QString NoReplyError = QStringLiteral("org.freedesktop.DBus.Error.NoReply");

// Shared by every PortalRequest on any thread, so each token in this process gets its own counter
// value even when the random parts happen to repeat.
std::atomic<unsigned> s_tokens{0};

} // namespace

const QString PortalRequest::Service = QStringLiteral("org.freedesktop.portal.Desktop");

PortalRequest::PortalRequest(const QDBusConnection &bus, Abandon abandon)
    : m_bus(bus)
    , m_abandon(abandon)
    , m_token(newToken())
{
}

PortalRequest::~PortalRequest()
{
    close();
    unsubscribe();
}

QString PortalRequest::senderElement(const QDBusConnection &bus)
{
    QString name = bus.baseService();
    if (name.startsWith(QLatin1Char(':')))
        name.remove(0, 1);
    // replace edits name in place and returns it, so the returned string is the edited copy.
    return name.replace(QLatin1Char('.'), QLatin1Char('_'));
}

QString PortalRequest::newToken()
{
    // The counter starts at 1 and each part is letters, digits or an underscore, which keeps the
    // token a valid object path element.
    return QStringLiteral("castwell%1_%2").arg(++s_tokens).arg(QRandomGenerator::global()->generate());
}

bool PortalRequest::subscribe(const QString &path)
{
    // Dropping the earlier subscription first keeps at most one Response connection live, so
    // moving to the portal's returned handle replaces the predicted path instead of adding to it.
    unsubscribe();
    m_path = path;
    m_subscribed = m_bus.connect(Service, m_path, RequestInterface, QStringLiteral("Response"), this,
                                 SLOT(onResponse(uint, QVariantMap)));
    return m_subscribed;
}

void PortalRequest::unsubscribe()
{
    // Guards the destructor and repeated calls: nothing is disconnected when run failed before any
    // subscription was made.
    if (!m_subscribed)
        return;
    m_bus.disconnect(Service, m_path, RequestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap)));
    m_subscribed = false;
}

// No answer is awaited: closing ends the dialog, and the portal sends no
// Response for a closed request.
void PortalRequest::close()
{
    // m_open is cleared before anything is sent, so a second close, from run and then the
    // destructor, sends nothing more.
    if (!m_open)
        return;
    m_open = false;
    // LeaveToSession still clears m_open: the owner's Close of the whole session is what ends the
    // dialog.
    if (m_abandon == Abandon::LeaveToSession)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, m_path, RequestInterface, QStringLiteral("Close"));
    // A portal that has gone is not started again just to hear it.
    call.setAutoStartService(false);
    m_bus.send(call);
}

void PortalRequest::onResponse(uint response, const QVariantMap &results)
{
    // Only the first Response counts; a late duplicate cannot overwrite m_response or m_results.
    if (m_answered)
        return;
    m_answered = true;
    m_open = false;
    m_response = response;
    m_results = results;
}

PortalRequest::Outcome PortalRequest::run(const QDBusMessage &call, const StopCheck &stop, int timeoutMs,
                                          int replyTimeoutMs)
{
    m_replyTimedOut = false;
    // A reply wait longer than the whole budget is cut to it: replyTimeoutMs 30000 with timeoutMs
    // 10000 becomes 10000, and -1 also becomes 10000.
    if (replyTimeoutMs < 0 || replyTimeoutMs > timeoutMs)
        replyTimeoutMs = timeoutMs;
    if (!m_bus.isConnected()) {
        m_error = QStringLiteral("no session bus");
        return Outcome::CallFailed;
    }
    // Subscribing before the call goes out lets a Response that arrives ahead of the method's
    // reply still reach onResponse.
    if (!subscribe(RequestPrefix + senderElement(m_bus) + QLatin1Char('/') + m_token)) {
        m_error = QStringLiteral("cannot subscribe to the request's response");
        return Outcome::CallFailed;
    }
    QElapsedTimer clock;
    clock.start();
    // From here on a dialog may be up, even while the call's reply is awaited.
    m_open = true;
    QDBusMessage reply;
    const DBusWait::Result sent = DBusWait::call(m_bus, call, stop, replyTimeoutMs, &reply);
    if (sent == DBusWait::Result::Stopped) {
        close();
        return Outcome::Stopped;
    }
    // The bus's own time-out (the same length) may come first, as NoReply.
    if (sent == DBusWait::Result::TimedOut
        || (reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == NoReplyError)) {
        close();
        // Only the reply wait ran out, so callers can tell a silent portal from an unanswered
        // dialog; m_error holds the error name, which is empty when DBusWait itself timed out.
        m_replyTimedOut = true;
        m_error = reply.errorName();
        return Outcome::TimedOut;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // The method itself returned an error, so m_open is cleared without sending Close.
        m_open = false;
        m_error = reply.errorName() + QLatin1Char(' ') + reply.errorMessage();
        return Outcome::CallFailed;
    }
    // Portals older than the predictable path put the request elsewhere;
    // an answer sent before this second subscription would be missed.
    const QString handle = qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
    // Skipped when the answer already came on the predicted path or the handle matches it; an
    // empty handle keeps the predicted path.
    if (!m_answered && !handle.isEmpty() && handle != m_path && !subscribe(handle)) {
        m_error = QStringLiteral("cannot subscribe to the request's response");
        return Outcome::CallFailed;
    }

    // Time spent on the reply comes off the Response wait: timeoutMs 60000 with 2500 ms spent
    // leaves 57500 ms, and an overrun leaves 0.
    const int left = qMax(0, timeoutMs - int(clock.elapsed()));
    const DBusWait::Result answered = DBusWait::until([this] { return m_answered; }, stop, left);
    if (answered == DBusWait::Result::Stopped) {
        close();
        return Outcome::Stopped;
    }
    if (answered == DBusWait::Result::TimedOut) {
        close();
        return Outcome::TimedOut;
    }
    // Unsubscribed only after an answer; on stop or time-out the subscription stays until the
    // destructor.
    unsubscribe();
    // m_response starts at 2, but run reaches this switch only once onResponse has stored the
    // portal's value.
    switch (m_response) {
    case 0:
        return Outcome::Success;
    case 1:
        return Outcome::Refused;
    default:
        return Outcome::Failed;
    }
}
