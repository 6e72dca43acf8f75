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
    // A receiver's name is cut to this many UTF-16 units when its reply is
    // read: a reply may be 64 KiB, and every copy of the record, every
    // comparison and every elision would otherwise pay for all of it.
    static constexpr int MaxNameLength = 128;

    QString name;
    QString ip;
    QString flags;

    // Reads a discovery reply: the text before the first NUL, split at ":",
    // needs at least six fields; field 1 is the name, field 5 "key=flags".
    // Nothing for a datagram that is not a reply or whose sender is not IPv4.
    // The name loses its bidirectional controls (withoutBidiControls) and is
    // cut to MaxNameLength (cutName).
    static std::optional<DeviceInfo> fromDiscoveryReply(const QByteArray &payload, const QHostAddress &sender);

    // The longest start of name of at most MaxNameLength units that ends on
    // a character boundary: never inside a surrogate pair, and inside a
    // character built of several code points (a letter with its accents,
    // an emoji sequence) only when that one character is longer than the cut.
    static QString cutName(const QString &name);

    // The name without the characters that set or reorder text direction
    // (embeddings, overrides, isolates and the direction marks): a receiver
    // could otherwise make its name read differently from what it is, and
    // carry the reordering into any text the name is placed in.
    static QString withoutBidiControls(const QString &name);

    // What a window calls the receiver: its name, or its address when the
    // name has nothing that shows (empty, blanks, format characters).
    QString shownName() const;

    // The flags parsed as hexadecimal; 0 when they do not parse.
    quint32 flagBits() const;
    bool havePassword() const { return (flagBits() & PasswordFlag) != 0; }
    bool isWindow() const { return (flagBits() & WindowFlag) != 0; }

    bool operator==(const DeviceInfo &other) const;
    bool operator!=(const DeviceInfo &other) const { return !(*this == other); }
};
