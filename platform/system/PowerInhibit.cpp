#include "PowerInhibit.h"

#include "DBusWait.h"
#include "QsLog.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QThread>

namespace {

const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString Interface = QStringLiteral("org.freedesktop.ScreenSaver");
// Desktops publish the service under one path or the other.
const QString Paths[] = {QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("/ScreenSaver")};
const int CallTimeoutMs = 3000;

// Said once per process: without a screen saver service every cast would
// repeat it.
std::atomic<bool> s_toldUnavailable{false};

void tellUnavailable(const QString &why)
{
    if (!s_toldUnavailable.exchange(true))
        QLOG_INFO() << "The display may blank while casting:" << why;
}

bool granted(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

void giveBack(const QString &path, uint cookie)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, path, Interface, QStringLiteral("UnInhibit"));
    call << cookie;
    // No answer is needed; the service also drops the request when our
    // connection goes.
    QDBusConnection::sessionBus().send(call);
}

// An answer still on its way when the request ended: the application's
// thread waits for it without holding anybody up and gives back the cookie
// it brings. Without an application the request ends with the process's
// connection.
void giveBackWhenAnswered(const QDBusPendingCall &pending, const QString &path)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [pending, path, app] {
            auto *watcher = new QDBusPendingCallWatcher(pending, app);
            const auto settle = [watcher, path] {
                const QDBusMessage reply = watcher->reply();
                if (granted(reply))
                    giveBack(path, reply.arguments().constFirst().toUInt());
            };
            // An answer that came before this watcher was made is not
            // signalled to it: the call already had one.
            if (watcher->isFinished()) {
                settle();
                delete watcher;
                return;
            }
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, settle] {
                settle();
                watcher->deleteLater();
            });
        },
        Qt::QueuedConnection);
}

} // namespace

PowerInhibit::PowerInhibit() = default;

PowerInhibit::~PowerInhibit()
{
    release();
}

void PowerInhibit::inhibit(const QString &reason)
{
    if (m_thread)
        return;
    m_stop.store(false);
    m_thread.reset(QThread::create([this, reason] { ask(reason); }));
    m_thread->start();
}

void PowerInhibit::ask(const QString &reason)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        tellUnavailable(QStringLiteral("no D-Bus session bus"));
        return;
    }
    const StopCheck stop = [this] { return m_stop.load(); };
    QString error;
    for (const QString &path : Paths) {
        if (stop())
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(Service, path, Interface, QStringLiteral("Inhibit"));
        call << QStringLiteral("BrivanoClient") << reason;
        const QDBusPendingCall pending = bus.asyncCall(call, CallTimeoutMs);
        // The watcher's finished event is what wakes the wait when the answer comes.
        const QDBusPendingCallWatcher watcher(pending);
        // A little past the call's own time-out, which then answers with an error.
        if (DBusWait::until([&pending] { return pending.isFinished(); }, stop, CallTimeoutMs + DBusWait::StepMs)
            != DBusWait::Result::Done) {
            giveBackWhenAnswered(pending, path);
            return;
        }
        const QDBusMessage reply = pending.reply();
        if (granted(reply)) {
            m_cookie = reply.arguments().constFirst().toUInt();
            m_path = path;
            m_held.store(true);
            QLOG_DEBUG() << "Display kept awake, cookie" << m_cookie;
            return;
        }
        error = reply.errorMessage();
    }
    tellUnavailable(error);
}

void PowerInhibit::release()
{
    if (!m_thread)
        return;
    m_stop.store(true);
    // The request's waits look at the stop every step.
    m_thread->wait();
    m_thread.reset();
    if (m_held.exchange(false))
        giveBack(m_path, m_cookie);
}
