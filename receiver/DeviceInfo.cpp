#include "DeviceInfo.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

constexpr int MinimumFields = 6;
constexpr int NameField = 1;
constexpr int FlagsField = 5;

// A dual-stack socket reports IPv4 senders as ::ffff:a.b.c.d; anything that
// is not IPv4 underneath has no address text a receiver could be reached by.
std::optional<QString> ipv4Text(const QHostAddress &sender)
{
    bool isIpv4 = false;
    const quint32 v4 = sender.toIPv4Address(&isIpv4);
    if (!isIpv4)
        return std::nullopt;
    return QHostAddress(v4).toString();
}

QString flagsText(const QString &field)
{
    const int equals = field.indexOf(QLatin1Char('='));
    if (equals < 0)
        return QString();
    return field.mid(equals + 1).section(QLatin1Char('='), 0, 0);
}

} // namespace

std::optional<DeviceInfo> DeviceInfo::fromDiscoveryReply(const QByteArray &payload, const QHostAddress &sender)
{
    const int nul = payload.indexOf('\0');
    const QString text = QString::fromUtf8(nul < 0 ? payload : payload.left(nul));
    const QStringList fields = text.split(QLatin1Char(':'));
    if (fields.size() < MinimumFields)
        return std::nullopt;
    const std::optional<QString> ip = ipv4Text(sender);
    if (!ip)
        return std::nullopt;
    DeviceInfo info;
    info.name = cutName(fields.at(NameField));
    info.ip = *ip;
    info.flags = flagsText(fields.at(FlagsField));
    return info;
}

QString DeviceInfo::cutName(const QString &name)
{
    if (name.size() <= MaxNameLength)
        return name;
    // Whether the cut is a boundary depends on the characters before it and
    // on the one right after it, which may be a surrogate pair: two units
    // past the cut are enough, so the finder never sees the rest.
    const QString head = name.left(MaxNameLength + 2);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head);
    graphemes.setPosition(MaxNameLength);
    int cut = graphemes.isAtBoundary() ? MaxNameLength : graphemes.toPreviousBoundary();
    if (cut <= 0) {
        cut = MaxNameLength;
        if (name.at(cut - 1).isHighSurrogate())
            --cut;
    }
    return name.left(cut);
}

quint32 DeviceInfo::flagBits() const
{
    bool ok = false;
    const uint bits = flags.toUInt(&ok, 16);
    return ok ? bits : 0;
}

bool DeviceInfo::operator==(const DeviceInfo &other) const
{
    return ip == other.ip && flags == other.flags && name == other.name;
}
