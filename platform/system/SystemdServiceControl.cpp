/*
 * Asks systemd over the system bus whether a unit is active. GetUnit turns the unit name into an
 * object path, then Properties.Get reads that unit's ActiveState. Every step that cannot connect,
 * errors or returns nothing yields false.
 */
#include "SystemdServiceControl.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {
const QString Systemd = QStringLiteral("org.freedesktop.systemd1");
} // namespace

bool SystemdServiceControl::isRunning(const QString &name)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    // A bare name such as "ssh" becomes "ssh.service"; a name with a dot, such as "cups.socket",
    // is used as given.
    const QString unit = name.contains(QLatin1Char('.')) ? name : name + QStringLiteral(".service");

    QDBusMessage getUnit = QDBusMessage::createMethodCall(Systemd, QStringLiteral("/org/freedesktop/systemd1"),
                                                          QStringLiteral("org.freedesktop.systemd1.Manager"),
                                                          QStringLiteral("GetUnit"));
    getUnit << unit;
    // Blocks for at most CallTimeoutMs; an error reply, as for an unknown unit, counts as not
    // running.
    const QDBusMessage found = bus.call(getUnit, QDBus::Block, CallTimeoutMs);
    if (found.type() != QDBusMessage::ReplyMessage || found.arguments().isEmpty())
        return false;
    const QString path = found.arguments().first().value<QDBusObjectPath>().path();
    if (path.isEmpty())
        return false;

    QDBusMessage get = QDBusMessage::createMethodCall(Systemd, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.systemd1.Unit") << QStringLiteral("ActiveState");
    const QDBusMessage state = bus.call(get, QDBus::Block, CallTimeoutMs);
    if (state.type() != QDBusMessage::ReplyMessage || state.arguments().isEmpty())
        return false;
    const QString active = state.arguments().first().value<QDBusVariant>().variant().toString();
    // States such as "active", "activating", "reloading" or "deactivating" count as running; only
    // an empty state, "inactive" and "failed" do not.
    return !active.isEmpty() && active != QLatin1String("inactive") && active != QLatin1String("failed");
}
