#include "FakeScreenSaver.h"

#include <QDBusConnection>
#include <QMutexLocker>
#include <QStandardPaths>

namespace {
const QString ConnectionName = QStringLiteral("fake-screensaver");

QDBusConnection serviceBus()
{
    return QDBusConnection(ConnectionName);
}
} // namespace

QStringList FakeScreenSaver::calls()
{
    QMutexLocker lock(&m_mutex);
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
        serviceBus().send(call.createReply(QVariant::fromValue(++m_cookie)));
    m_heldBack.clear();
}

uint FakeScreenSaver::Inhibit(const QString &application, const QString &reason)
{
    QMutexLocker lock(&m_mutex);
    m_calls << QStringLiteral("Inhibit %1 %2").arg(application, reason);
    if (m_silent) {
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

FakeSessionBus::~FakeSessionBus()
{
    QDBusConnection::disconnectFromBus(ConnectionName);
    m_serviceThread.quit();
    m_serviceThread.wait();
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
}

QString FakeSessionBus::start()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty())
        return QStringLiteral("dbus-daemon is not installed");
    const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/test-bus");
    m_daemon.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                             QStringLiteral("--address=unix:path=") + socket});
    if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000))
        return QStringLiteral("dbus-daemon did not start");
    const QByteArray address = m_daemon.readLine().trimmed();
    if (address.isEmpty())
        return QStringLiteral("dbus-daemon gave no address");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    if (!QDBusConnection::connectToBus(QString::fromLatin1(address), ConnectionName).isConnected())
        return QStringLiteral("cannot connect to the private bus");
    m_saver = new FakeScreenSaver;
    m_saver->moveToThread(&m_serviceThread);
    QObject::connect(&m_serviceThread, &QThread::finished, m_saver, &QObject::deleteLater);
    m_serviceThread.start();
    if (!serviceBus().registerService(QStringLiteral("org.freedesktop.ScreenSaver")))
        return QStringLiteral("cannot own the screen saver's name");
    return QString();
}

bool FakeSessionBus::publish(const QString &path)
{
    return serviceBus().registerObject(path, m_saver, QDBusConnection::ExportAllSlots);
}

void FakeSessionBus::unpublish(const QString &path)
{
    serviceBus().unregisterObject(path);
}
