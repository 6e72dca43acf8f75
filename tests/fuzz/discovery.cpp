// A discovery reply datagram into DeviceInfo. Input: one byte picking the
// sender (IPv4, IPv4 seen through a dual-stack socket, IPv6), then the
// datagram.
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
    const std::optional<DeviceInfo> info = DeviceInfo::fromDiscoveryReply(input.rest(), sender);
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
    return 0;
}
