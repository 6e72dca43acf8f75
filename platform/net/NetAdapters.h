#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>

// One network adapter as the machine identity and the system texts see it.
struct NetAdapter
{
    // Adapter types, numbered as the interface-type registry numbers them.
    static constexpr int TypeOther = 1;
    static constexpr int TypeEthernet = 6;
    static constexpr int TypeLoopback = 24;
    static constexpr int TypeWireless = 71;

    QString name;
    // Free text; virtual adapters say "Virtual" in it.
    QString description;
    int type = TypeOther;
    QStringList ipv4Addresses;
    // The gateway of the default route through this adapter; empty when none.
    QString gateway;
    // The current hardware address (6 bytes for Ethernet and Wi-Fi).
    QByteArray mac;
    bool usb = false;
    // The burnt-in address, empty when the driver does not tell it.
    QByteArray permanentMac;
};

// The system's adapter list, behind an interface so that tests can supply
// their own.
class NetAdapters
{
public:
    virtual ~NetAdapters() = default;
    // The adapters in system order; nullopt when the list cannot be read.
    virtual std::optional<QVector<NetAdapter>> adapters() const = 0;

    // The backend of this system.
    static std::unique_ptr<NetAdapters> create();
};
