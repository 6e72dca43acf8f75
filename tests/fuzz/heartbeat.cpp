// Heartbeat replies and the command in their JSON body, taken one after
// another as the heartbeat takes late replies. Input: one byte picking the
// read sizes, then the peer's bytes.
#include "FedDevice.h"
#include "FuzzInput.h"
#include "HeartbeatReply.h"
#include "KSWindowsSDK.h"
#include "QuietLog.h"
#include "ReplyReader.h"

namespace {

bool isEvent(int event)
{
    return event == -1 || event == RECEIVER_REQUESTS_START || event == RECEIVER_REQUESTS_STOP;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QuietLog quiet;
    FuzzInput input(data, size);
    const quint8 split = input.byte();
    const QByteArray bytes = input.rest();

    FedDevice device;
    for (const QByteArray &read : splitIntoReads(bytes, split)) {
        device.feed(read);
        while (device.bytesAvailable() > 0) {
            ReplyReader reply;
            reply.readFromSocket(&device);
            if (!reply.isComplete())
                break;
            FUZZ_CHECK(isEvent(heartbeatEventForReply(reply.body())));
        }
    }
    // The bytes as a body of their own.
    FUZZ_CHECK(isEvent(heartbeatEventForReply(bytes)));
    return 0;
}
