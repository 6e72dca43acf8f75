/*
 * Implements the fake screen saver's D-Bus slots and the test's controls over them. The slots run
 * on the service thread while the test calls the controls, so all shared state is touched only
 * under m_mutex. Cookies count up from m_cookie, which clear() sets to 40: the first grant after a
 * clear is 41, the next 42.
 */
#include "FakeScreenSaver.h"

#include <QDBusConnection>
#include <QMutexLocker>

QString FakeScreenSaver::connectionName()
{
    return QStringLiteral("fake-screensaver");
}

QStringList FakeScreenSaver::calls()
{
    QMutexLocker lock(&m_mutex);
    // Returns a copy, so the caller can read it while calls keep arriving.
    return m_calls;
}

void FakeScreenSaver::clear()
{
    QMutexLocker lock(&m_mutex);
    m_calls.clear();
    m_cookie = 40;
    m_silent = false;
    m_heldBack.clear();
}

void FakeScreenSaver::setSilent(bool silent)
{
    QMutexLocker lock(&m_mutex);
    m_silent = silent;
}

void FakeScreenSaver::answerHeldBack()
{
    QMutexLocker lock(&m_mutex);
    for (const QDBusMessage &call : m_heldBack)
        QDBusConnection(connectionName()).send(call.createReply(QVariant::fromValue(++m_cookie)));
    m_heldBack.clear();
}

uint FakeScreenSaver::Inhibit(const QString &application, const QString &reason)
{
    QMutexLocker lock(&m_mutex);
    m_calls << QStringLiteral("Inhibit %1 %2").arg(application, reason);
    if (m_silent) {
        // With a delayed reply the caller keeps waiting and the 0 returned is not sent;
        // answerHeldBack() later replies to the stored message.
        setDelayedReply(true);
        m_heldBack << message();
        return 0;
    }
    return ++m_cookie;
}

void FakeScreenSaver::UnInhibit(uint cookie)
{
    QMutexLocker lock(&m_mutex);
    m_calls << QStringLiteral("UnInhibit %1").arg(cookie);
}
