#include "DeviceInfo.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <QVector>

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

bool isBidiControl(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F
        || u == 0x061C;
}

// A character that leaves no mark of its own: a blank, a control or format
// character, a mark with no letter to sit on, or one of the Hangul fillers.
bool isInvisible(uint ucs4)
{
    switch (QChar::category(ucs4)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return ucs4 == 0x115F || ucs4 == 0x1160 || ucs4 == 0x3164 || ucs4 == 0xFFA0;
    }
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
    info.name = cutName(withoutBidiControls(fields.at(NameField)));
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

QString DeviceInfo::withoutBidiControls(const QString &name)
{
    QString kept;
    kept.reserve(name.size());
    for (const QChar c : name) {
        if (!isBidiControl(c))
            kept.append(c);
    }
    return kept;
}

QString DeviceInfo::shownName() const
{
    const QVector<uint> characters = name.toUcs4();
    for (const uint c : characters) {
        if (!isInvisible(c))
            return name;
    }
    return ip;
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
