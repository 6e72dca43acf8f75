// A discovery reply datagram into DeviceInfo. Input: one byte picking the
// sender (IPv4, IPv4 seen through a dual-stack socket, IPv6), then the
// datagram. The device list keeps these records, so the bound on the name
// is the bound on what a reply can make the list hold.
#include "DeviceInfo.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const quint8 choice = input.byte();
    const quint32 v4 = 0x7f000000u | choice;
    QHostAddress sender;
    switch (choice % 3) {
    case 0:
        sender = QHostAddress(v4);
        break;
    case 1:
        sender = QHostAddress(QStringLiteral("::ffff:127.0.0.%1").arg(choice));
        break;
    default:
        sender = QHostAddress(QStringLiteral("fd00::%1").arg(choice));
        break;
    }
    const QByteArray payload = input.rest();
    const std::optional<DeviceInfo> info = DeviceInfo::fromDiscoveryReply(payload, sender);
    if (choice % 3 == 2) {
        FUZZ_CHECK(!info);
        return 0;
    }
    if (!info)
        return 0;
    FUZZ_CHECK(QHostAddress(info->ip).protocol() == QAbstractSocket::IPv4Protocol);
    FUZZ_CHECK(!info->name.contains(QLatin1Char(':')) && !info->name.contains(QChar(0)));
    FUZZ_CHECK(!info->flags.contains(QLatin1Char(':')) && !info->flags.contains(QLatin1Char('=')));
    FUZZ_CHECK(info->havePassword() == ((info->flagBits() & DeviceInfo::PasswordFlag) != 0));
    FUZZ_CHECK(*info == *info);

    // The name is field 1 as sent less its direction controls, or its start
    // cut on a character boundary.
    const int nul = payload.indexOf('\0');
    QString field = QString::fromUtf8(nul < 0 ? payload : payload.left(nul)).section(QLatin1Char(':'), 1, 1);
    for (int i = field.size() - 1; i >= 0; --i) {
        const ushort u = field.at(i).unicode();
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F
            || u == 0x061C)
            field.remove(i, 1);
    }
    FUZZ_CHECK(info->name.size() <= DeviceInfo::MaxNameLength);
    FUZZ_CHECK(field.startsWith(info->name));
    if (field.size() <= DeviceInfo::MaxNameLength) {
        FUZZ_CHECK(info->name == field);
    } else {
        FUZZ_CHECK(!info->name.isEmpty());
        FUZZ_CHECK(!field.at(info->name.size()).isLowSurrogate());
    }
    FUZZ_CHECK(DeviceInfo::cutName(info->name) == info->name);
    // A window calls it by its name or, when nothing of that shows, by its address.
    const QString shown = info->shownName();
    FUZZ_CHECK(!shown.isEmpty() && (shown == info->name || shown == info->ip));
    return 0;
}
