/*
 * Answers NetworkManager calls from a device and access-point list that the test sets. One virtual
 * object under /org/freedesktop receives every message; handleMessage picks the reply by path,
 * member and property name, and anything unmatched gets an UnknownProperty error. The lists and
 * the silent flag are guarded by one mutex, which the setters and handleMessage share.
 */
#include "FakeNetworkManager.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

const QString Service = QStringLiteral("org.freedesktop.NetworkManager");
const QString ManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");

} // namespace

FakeNetworkManager::FakeNetworkManager()
{
    // Needed before a QList<QDBusObjectPath> can be put into the GetDevices reply.
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
}

bool FakeNetworkManager::publish(QDBusConnection bus)
{
    // SubPath hands every path below /org/freedesktop (the manager's, the devices' and the access
    // points') to handleMessage; false if either registration fails.
    return bus.registerVirtualObject(QStringLiteral("/org/freedesktop"), this, QDBusConnection::SubPath)
        && bus.registerService(Service);
}

void FakeNetworkManager::setNetwork(const QList<Device> &devices, const QList<AccessPoint> &accessPoints)
{
    QMutexLocker lock(&m_lock);
    m_devices = devices;
    m_accessPoints = accessPoints;
}

void FakeNetworkManager::setSilent(bool silent)
{
    QMutexLocker lock(&m_lock);
    m_silent = silent;
}

bool FakeNetworkManager::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    QMutexLocker lock(&m_lock);
    // Claiming the message without replying leaves the caller waiting until its own timeout.
    if (m_silent)
        return true;
    // Only path and member are checked, so any interface name is accepted.
    if (message.path() == ManagerPath && message.member() == QLatin1String("GetDevices")) {
        QList<QDBusObjectPath> paths;
        for (const Device &d : qAsConst(m_devices))
            paths << QDBusObjectPath(d.path);
        return connection.send(message.createReply(QVariant::fromValue(paths)));
    }
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")
        && message.member() == QLatin1String("Get") && message.arguments().size() == 2) {
        // e.g. arguments "org.freedesktop.NetworkManager.Device" and "State" give
        // "org.freedesktop.NetworkManager.Device.State".
        const QString key
            = message.arguments().at(0).toString() + QLatin1Char('.') + message.arguments().at(1).toString();
        QVariant value;
        for (const Device &d : qAsConst(m_devices)) {
            if (d.path != message.path())
                continue;
            // When several devices share a path, the last one's value stands; ActiveAccessPoint is
            // answered only for devices of type 2.
            if (key == QLatin1String("org.freedesktop.NetworkManager.Device.DeviceType"))
                value = d.type;
            else if (key == QLatin1String("org.freedesktop.NetworkManager.Device.State"))
                value = d.state;
            else if (key == QLatin1String("org.freedesktop.NetworkManager.Device.Wireless.ActiveAccessPoint")
                     && d.type == 2)
                value = QVariant::fromValue(QDBusObjectPath(d.accessPoint));
        }
        for (const AccessPoint &ap : qAsConst(m_accessPoints)) {
            if (ap.path != message.path())
                continue;
            if (key == QLatin1String("org.freedesktop.NetworkManager.AccessPoint.Ssid"))
                value = ap.ssid;
            else if (key == QLatin1String("org.freedesktop.NetworkManager.AccessPoint.HwAddress"))
                value = ap.hwAddress;
            else if (key == QLatin1String("org.freedesktop.NetworkManager.AccessPoint.Strength"))
                value = QVariant::fromValue(ap.strength);
        }
        // Get returns a variant, so the value is wrapped in QDBusVariant; a property with no value
        // falls through to the error.
        if (value.isValid())
            return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
    }
    return connection.send(
        message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("no such object or property")));
}

QString FakeNetworkManager::introspect(const QString &) const
{
    // No introspection data is offered.
    return QString();
}
