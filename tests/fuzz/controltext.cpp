// Replies on the control text channel as the client reads them.
#include "ControlTextChannel.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArray reply = input.rest();
    const QString text = ControlTextChannel::replyText(reply);
    FUZZ_CHECK(!text.contains(QChar(0)));
    return 0;
}
