#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

// One discovered receiver: its name, its IPv4 address text and its flag bits
// as hexadecimal text.
class DeviceInfo
{
public:
    static constexpr quint32 PasswordFlag = 0x40;
    static constexpr quint32 WindowFlag = 0x200;

    QString name;
    QString ip;
    QString flags;

    // Reads a discovery reply: the text before the first NUL, split at ":",
    // needs at least six fields; field 1 is the name, field 5 "key=flags".
    // Nothing for a datagram that is not a reply or whose sender is not IPv4.
    static std::optional<DeviceInfo> fromDiscoveryReply(const QByteArray &payload, const QHostAddress &sender);

    // The flags parsed as hexadecimal; 0 when they do not parse.
    quint32 flagBits() const;
    bool havePassword() const { return (flagBits() & PasswordFlag) != 0; }
    bool isWindow() const { return (flagBits() & WindowFlag) != 0; }

    bool operator==(const DeviceInfo &other) const;
    bool operator!=(const DeviceInfo &other) const { return !(*this == other); }
};
