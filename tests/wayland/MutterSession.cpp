/*
 * Drives mutter's RemoteDesktop and ScreenCast services with blocking calls on the session bus.
 * start creates a remote desktop session, reads its SessionId, creates a screen cast session tied
 * to it, records the primary monitor, starts the remote session and then waits for the stream's
 * PipeWire node. The session path and stream path it stores are used by every later pointer and
 * key call, so start must succeed first. movePointer remembers the last position for nudge, and
 * click and tapKey space press and release with sleeps.
 */
#include "MutterSession.h"

#include "DBusWait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QThread>

namespace {

const QString RemoteService = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString RemoteSessionInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");
const QString CastService = QStringLiteral("org.gnome.Mutter.ScreenCast");
const QString CastSessionInterface = QStringLiteral("org.gnome.Mutter.ScreenCast.Session");
// The limit for each blocking call and for the wait on the stream's node.
const int CallMs = 10000;
// BTN_LEFT of linux/input-event-codes.h.
const int LeftButton = 272;

QDBusMessage call(const QString &service, const QString &path, const QString &interface, const QString &method,
                  const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Blocks until the reply arrives; a timeout comes back as an error message, which failed
    // treats like any other error.
    return QDBusConnection::sessionBus().call(message, QDBus::Block, CallMs);
}

bool failed(const QDBusMessage &reply, const QString &what, QString *why)
{
    // Anything other than a method return counts as failure, timeouts included.
    if (reply.type() == QDBusMessage::ReplyMessage)
        return false;
    if (why)
        *why = what + QStringLiteral(": ") + reply.errorMessage();
    return true;
}

} // namespace

MutterSession::~MutterSession()
{
    // Stops only when CreateSession gave a path; an error here is dropped, since no why is passed.
    if (!m_remoteSession.isEmpty())
        callRemote(QStringLiteral("Stop"), {});
}

bool MutterSession::start(QString *why)
{
    QDBusMessage reply = call(RemoteService, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), RemoteService,
                              QStringLiteral("CreateSession"), {});
    if (failed(reply, QStringLiteral("RemoteDesktop.CreateSession"), why))
        return false;
    // Every later remote call goes to this session object.
    m_remoteSession = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();

    reply = call(RemoteService, m_remoteSession, QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("Get"), {RemoteSessionInterface, QStringLiteral("SessionId")});
    if (failed(reply, QStringLiteral("SessionId"), why))
        return false;
    // Properties.Get returns the value wrapped in a D-Bus variant, so it is unwrapped before
    // toString.
    const QString sessionId = qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().toString();

    QVariantMap castOptions;
    // Ties the cast to the remote session just made; the remote session's Start below is the only
    // start call, and it brings up the stream.
    castOptions.insert(QStringLiteral("remote-desktop-session-id"), sessionId);
    reply = call(CastService, QStringLiteral("/org/gnome/Mutter/ScreenCast"), CastService,
                 QStringLiteral("CreateSession"), {castOptions});
    if (failed(reply, QStringLiteral("ScreenCast.CreateSession"), why))
        return false;
    m_castSession = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();

    // The empty connector is the primary monitor; the pointer is left out,
    // so the pictures show the screen alone.
    QVariantMap recordOptions;
    recordOptions.insert(QStringLiteral("cursor-mode"), uint(0));
    reply = call(CastService, m_castSession, CastSessionInterface, QStringLiteral("RecordMonitor"),
                 {QString(), recordOptions});
    if (failed(reply, QStringLiteral("RecordMonitor"), why))
        return false;
    m_stream = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
    // Connected before Start, so a PipeWireStreamAdded sent while the session starts is not
    // missed.
    QDBusConnection::sessionBus().connect(CastService, m_stream, QStringLiteral("org.gnome.Mutter.ScreenCast.Stream"),
                                          QStringLiteral("PipeWireStreamAdded"), this, SLOT(onStreamAdded(uint)));

    if (!callRemote(QStringLiteral("Start"), {}, why))
        return false;
    // Polls until onStreamAdded has set a node, for at most CallMs.
    const DBusWait::Result wait = DBusWait::until([this] { return m_node != 0; }, {}, CallMs);
    if (wait != DBusWait::Result::Done) {
        if (why)
            *why = QStringLiteral("no PipeWireStreamAdded");
        return false;
    }
    return true;
}

void MutterSession::onStreamAdded(uint node)
{
    // A node of 0 is what the wait in start reads as not yet added.
    m_node = node;
}

bool MutterSession::callRemote(const QString &method, const QVariantList &arguments, QString *why)
{
    // The method name doubles as the label in *why.
    return !failed(call(RemoteService, m_remoteSession, RemoteSessionInterface, method, arguments), method, why);
}

bool MutterSession::movePointer(const QPointF &at)
{
    m_pointer = at;
    // Positions are given on this stream, so they are in the recorded monitor's coordinates.
    return callRemote(QStringLiteral("NotifyPointerMotionAbsolute"),
                      {m_stream, at.x(), at.y()});
}

bool MutterSession::nudge()
{
    if (!m_pointer)
        return false;
    const QPointF at = *m_pointer;
    // One pixel left, or right when x is below 1: (300, 5) goes to (299, 5), (0, 5) to (1, 5).
    const QPointF beside = at + QPointF(at.x() >= 1 ? -1 : 1, 0);
    // The move back is sent only if the first move succeeded.
    return callRemote(QStringLiteral("NotifyPointerMotionAbsolute"), {m_stream, beside.x(), beside.y()})
        && callRemote(QStringLiteral("NotifyPointerMotionAbsolute"), {m_stream, at.x(), at.y()});
}

bool MutterSession::tapKey(quint32 keycode)
{
    // True presses the key and false releases it.
    if (!callRemote(QStringLiteral("NotifyKeyboardKeycode"), {keycode, true}))
        return false;
    QThread::msleep(50);
    return callRemote(QStringLiteral("NotifyKeyboardKeycode"), {keycode, false});
}

bool MutterSession::click(const QPointF &at)
{
    if (!movePointer(at))
        return false;
    // Lets the pointer settle at its place before the press.
    QThread::msleep(50);
    if (!callRemote(QStringLiteral("NotifyPointerButton"), {LeftButton, true}))
        return false;
    QThread::msleep(100);
    return callRemote(QStringLiteral("NotifyPointerButton"), {LeftButton, false});
}
