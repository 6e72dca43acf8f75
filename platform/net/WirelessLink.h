#pragma once

#include <QByteArray>
#include <QDBusConnection>

#include <optional>

// The wireless network this PC is connected to, asked of NetworkManager over
// D-Bus: the stand-in for the WLAN API's current connection attributes.
// Every call is bounded in time, so a stuck service cannot hold the caller.
class WirelessLink
{
public:
    struct Connection
    {
        // The network name, at most 32 bytes, as the access point sends it.
        QByteArray ssid;
        // The access point's hardware address, 6 bytes.
        QByteArray bssid;
        // Signal quality, 0 to 100.
        int strength = 0;
    };

    // Asks over the system bus, looked up on each call.
    WirelessLink() = default;
    // Asks over bus, for tests with a private bus.
    explicit WirelessLink(const QDBusConnection &bus);

    // The first Wi-Fi device that is activated; nullopt without a bus,
    // without NetworkManager, or when no Wi-Fi device is connected.
    std::optional<Connection> connected() const;

    static constexpr int CallTimeoutMs = 1000;
    static constexpr int MaxSsidBytes = 32;

private:
    std::optional<QDBusConnection> m_bus;
};
