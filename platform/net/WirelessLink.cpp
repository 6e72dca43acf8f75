/*
 * Reads the current Wi-Fi connection from NetworkManager through blocking D-Bus calls, each
 * limited to CallTimeoutMs. connected() lists the devices and takes the first one whose type is
 * Wi-Fi and whose state is activated. It then follows that device's active access point and reads
 * the point's Ssid, HwAddress and Strength. The helpers build on one another: callFirst keeps the
 * first reply argument, property wraps Properties.Get and unwraps its variant, and uintProperty
 * adds a conversion to uint. Any failed call becomes nullopt.
 */
#include "WirelessLink.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>

namespace {

const QString Service = QStringLiteral("org.freedesktop.NetworkManager");
const QString ManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString ManagerInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString DeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString WifiInterface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString AccessPointInterface = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");

// NM_DEVICE_TYPE_WIFI and NM_DEVICE_STATE_ACTIVATED
const uint DeviceTypeWifi = 2;
const uint StateActivated = 100;
const int BssidBytes = 6;

// An error reply, a time-out or a reply without arguments all give nullopt.
std::optional<QVariant> callFirst(const QDBusConnection &bus, QDBusMessage call)
{
    const QDBusMessage reply = bus.call(call, QDBus::Block, WirelessLink::CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().constFirst();
}

std::optional<QVariant> property(const QDBusConnection &bus, const QString &path, const QString &interface,
                                 const QString &name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << interface << name;
    const std::optional<QVariant> value = callFirst(bus, call);
    // Properties.Get answers with the value wrapped in a D-Bus variant; anything else is treated
    // as no value.
    if (!value || value->userType() != qMetaTypeId<QDBusVariant>())
        return std::nullopt;
    return value->value<QDBusVariant>().variant();
}

std::optional<uint> uintProperty(const QDBusConnection &bus, const QString &path, const QString &interface,
                                 const QString &name)
{
    const std::optional<QVariant> value = property(bus, path, interface, name);
    // nullopt also when a value exists but cannot be converted to uint.
    if (!value || !value->canConvert<uint>())
        return std::nullopt;
    return value->toUInt();
}

// "AA:BB:CC:DD:EE:FF" as 6 bytes; what cannot be read stays zero.
QByteArray parseBssid(const QString &text)
{
    QByteArray bytes(BssidBytes, '\0');
    // "aa:bb:cc:dd:ee:ff" gives the six bytes 0xaa to 0xff, "aa:zz:cc:dd:ee:ff" leaves the second
    // byte 0, and text without exactly six parts gives all zeros.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != BssidBytes)
        return bytes;
    for (int i = 0; i < BssidBytes; ++i) {
        bool ok = false;
        const uint value = parts[i].toUInt(&ok, 16);
        // Each part is read as hex; a value above 0xFF, such as "1ff", is skipped rather than
        // truncated.
        if (ok && value <= 0xFF)
            bytes[i] = char(value);
    }
    return bytes;
}

} // namespace

WirelessLink::WirelessLink(const QDBusConnection &bus)
    : m_bus(bus)
{
}

std::optional<WirelessLink::Connection> WirelessLink::connected() const
{
    // Without a bus given at construction, the system bus is fetched anew on each call.
    const QDBusConnection bus = m_bus ? *m_bus : QDBusConnection::systemBus();
    if (!bus.isConnected())
        return std::nullopt;
    const std::optional<QVariant> devices = callFirst(
        bus, QDBusMessage::createMethodCall(Service, ManagerPath, ManagerInterface, QStringLiteral("GetDevices")));
    if (!devices)
        return std::nullopt;

    for (const QDBusObjectPath &device : qdbus_cast<QList<QDBusObjectPath>>(*devices)) {
        // A device whose DeviceType or State cannot be read is compared as nullopt, which never
        // equals the wanted value, so it is skipped like any non-Wi-Fi or not yet activated
        // device.
        if (uintProperty(bus, device.path(), DeviceInterface, QStringLiteral("DeviceType")) != DeviceTypeWifi
            || uintProperty(bus, device.path(), DeviceInterface, QStringLiteral("State")) != StateActivated)
            continue;
        // The first connected Wi-Fi device answers, or nothing does.
        const std::optional<QVariant> ap
            = property(bus, device.path(), WifiInterface, QStringLiteral("ActiveAccessPoint"));
        const QString apPath = ap ? ap->value<QDBusObjectPath>().path() : QString();
        // An empty path or the root path means the device has no access point; the search ends
        // here instead of trying later devices.
        if (apPath.isEmpty() || apPath == QLatin1String("/"))
            return std::nullopt;
        const std::optional<QVariant> ssid = property(bus, apPath, AccessPointInterface, QStringLiteral("Ssid"));
        const std::optional<QVariant> bssid = property(bus, apPath, AccessPointInterface, QStringLiteral("HwAddress"));
        const std::optional<uint> strength
            = uintProperty(bus, apPath, AccessPointInterface, QStringLiteral("Strength"));
        // All three properties are needed; one failed read gives nullopt for the whole answer.
        if (!ssid || !bssid || !strength)
            return std::nullopt;
        Connection c;
        // The Ssid is taken as raw bytes and cut to MaxSsidBytes, even if the service sends more.
        c.ssid = ssid->toByteArray().left(MaxSsidBytes);
        c.bssid = parseBssid(bssid->toString());
        c.strength = int(*strength);
        return c;
    }
    return std::nullopt;
}
