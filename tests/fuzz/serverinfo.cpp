// The receiver's server-information reply into the OPS address the cast may
// be sent to. Input: the reply's bytes.
#include "ServerInfo.h"

#include "FuzzInput.h"
#include "QtJsonLeak.h"

#include <QHostAddress>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArray reply = input.rest();
    const std::optional<QString> ops = ServerInfo::opsAddress(reply);
    if (ops) {
        // Only a dotted IPv4 address that fits the engine's 16-byte field.
        QHostAddress address;
        FUZZ_CHECK(ops->size() <= 15 && address.setAddress(*ops)
                   && address.protocol() == QAbstractSocket::IPv4Protocol && address.toString() == *ops);
    }
    return 0;
}
