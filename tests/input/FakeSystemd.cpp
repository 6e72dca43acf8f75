/*
 * Stands in for systemd's manager on a private D-Bus. The constructor starts the bus, makes it the
 * process's system bus through DBUS_SYSTEM_BUS_ADDRESS, connects under BusName, takes systemd's
 * name and publishes a FakeManager. The manager's GetUnit maps a unit name to the path of a
 * FakeUnit that exports the unit's ActiveState. The destructor unpublishes, disconnects and stops
 * the thread before deleting the manager.
 */
#include "FakeSystemd.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusObjectPath>

namespace {

const QString BusName = QStringLiteral("castwell-fake-systemd");

class FakeUnit : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Unit")
    Q_PROPERTY(QString ActiveState READ activeState)
public:
    FakeUnit(const QString &state, QObject *parent)
        : QObject(parent)
        , m_state(state)
    {
    }
    QString activeState() const { return m_state; }

private:
    QString m_state;
};

class FakeManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Manager")
public:
    explicit FakeManager(const QMap<QString, QString> &units)
    {
        // Uses the named connection opened in FakeSystemd's constructor, so the manager must be
        // built after that connection exists.
        QDBusConnection bus = QDBusConnection(BusName);
        int n = 0;
        for (auto it = units.begin(); it != units.end(); ++it) {
            // Paths run u0, u1, … in the QMap's key order. Units are children of the manager, so
            // they move to its thread with it.
            const QString path = QStringLiteral("/org/freedesktop/systemd1/unit/u%1").arg(n++);
            bus.registerObject(path, new FakeUnit(it.value(), this), QDBusConnection::ExportAllProperties);
            m_paths.insert(it.key(), path);
        }
    }

public slots:
    QDBusObjectPath GetUnit(const QString &name)
    {
        if (!m_paths.contains(name)) {
            // sendErrorReply makes the NoSuchUnit error the reply, and the empty path returned
            // after it is not sent.
            sendErrorReply(QStringLiteral("org.freedesktop.systemd1.NoSuchUnit"),
                           QStringLiteral("Unit %1 not loaded.").arg(name));
            return QDBusObjectPath();
        }
        return QDBusObjectPath(m_paths.value(name));
    }

private:
    QMap<QString, QString> m_paths;
};

} // namespace

FakeSystemd::FakeSystemd(const QMap<QString, QString> &units)
{
    if (!m_bus.start()) {
        m_failure = m_bus.failure();
        return;
    }
    // Must be set before anything in the process opens the system bus, so that it reaches this
    // private bus.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address().toLocal8Bit());

    QDBusConnection bus = QDBusConnection::connectToBus(m_bus.address(), BusName);
    if (!bus.isConnected()) {
        m_failure = QStringLiteral("cannot connect to the private bus: ") + bus.lastError().message();
        return;
    }
    if (!bus.registerService(QStringLiteral("org.freedesktop.systemd1"))) {
        m_failure = QStringLiteral("cannot own systemd's name");
        return;
    }
    m_thread.start();
    m_manager = std::make_unique<FakeManager>(units);
    // The manager answers on its own thread while the caller blocks on its calls.
    m_manager->moveToThread(&m_thread);
    m_valid = bus.registerObject(QStringLiteral("/org/freedesktop/systemd1"), m_manager.get(),
                                 QDBusConnection::ExportAllSlots);
    if (!m_valid)
        m_failure = QStringLiteral("cannot publish the manager");
}

FakeSystemd::~FakeSystemd()
{
    QDBusConnection(BusName).unregisterObject(QStringLiteral("/org/freedesktop/systemd1"));
    QDBusConnection::disconnectFromBus(BusName);
    m_thread.quit();
    m_thread.wait();
    // Deleted only after the thread has stopped, so no call is still running in it.
    m_manager.reset();
}

#include "FakeSystemd.moc"
