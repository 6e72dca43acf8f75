/*
 * Brings up the private bus and makes it the process's session bus through the environment. It
 * then opens a named connection to that bus and serves the one screen saver object on it from a
 * thread of its own. publish and unpublish put that same object on and off any path. The
 * destructor undoes this in reverse: it closes the connection and stops the thread, whose end
 * deletes the saver.
 */
#include "FakeSessionBus.h"

#include "FakeScreenSaver.h"

#include <QDBusConnection>

namespace {

QDBusConnection serviceBus()
{
    return QDBusConnection(FakeScreenSaver::connectionName());
}

} // namespace

FakeSessionBus::~FakeSessionBus()
{
    QDBusConnection::disconnectFromBus(FakeScreenSaver::connectionName());
    m_serviceThread.quit();
    m_serviceThread.wait();
}

QString FakeSessionBus::start()
{
    if (!m_bus.start())
        return m_bus.failure();
    // Set before anything in the process opens the session bus, so the code under test reaches
    // this bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toLocal8Bit());

    if (!QDBusConnection::connectToBus(m_bus.address(), FakeScreenSaver::connectionName()).isConnected())
        return QStringLiteral("cannot connect to the private bus");
    m_saver = new FakeScreenSaver;
    m_saver->moveToThread(&m_serviceThread);
    // Connected before the thread starts, so the saver, which lives in that thread, is deleted
    // when the thread finishes.
    QObject::connect(&m_serviceThread, &QThread::finished, m_saver, &QObject::deleteLater);
    m_serviceThread.start();
    // Owning the name comes after the saver exists; if it fails, the thread is already running and
    // the destructor stops it.
    if (!serviceBus().registerService(QStringLiteral("org.freedesktop.ScreenSaver")))
        return QStringLiteral("cannot own the screen saver's name");
    return QString();
}

bool FakeSessionBus::publish(const QString &path)
{
    // Exports every public slot, which here means Inhibit and UnInhibit.
    return serviceBus().registerObject(path, m_saver, QDBusConnection::ExportAllSlots);
}

void FakeSessionBus::unpublish(const QString &path)
{
    serviceBus().unregisterObject(path);
}
