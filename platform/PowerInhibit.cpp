#include "PowerInhibit.h"

#include "QsLog.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <atomic>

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

} // namespace

PowerInhibit::~PowerInhibit()
{
    release();
}

bool PowerInhibit::inhibit(const QString &reason)
{
    if (m_held)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        tellUnavailable(QStringLiteral("no D-Bus session bus"));
        return false;
    }
    QString error;
    for (const QString &path : Paths) {
        QDBusMessage call = QDBusMessage::createMethodCall(Service, path, Interface, QStringLiteral("Inhibit"));
        call << QStringLiteral("BrivanoClient") << reason;
        const QDBusMessage reply = bus.call(call, QDBus::Block, CallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            m_cookie = reply.arguments().constFirst().toUInt();
            m_path = path;
            m_held = true;
            QLOG_DEBUG() << "Display kept awake, cookie" << m_cookie;
            return true;
        }
        error = reply.errorMessage();
    }
    tellUnavailable(error);
    return false;
}

void PowerInhibit::release()
{
    if (!m_held)
        return;
    m_held = false;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, m_path, Interface, QStringLiteral("UnInhibit"));
    call << m_cookie;
    // No answer is needed; the service also drops the request when our
    // connection goes.
    QDBusConnection::sessionBus().send(call);
}
