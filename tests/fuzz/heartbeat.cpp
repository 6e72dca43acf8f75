// Heartbeat replies and the command in their JSON body, taken one after
// another as one heartbeat exchange takes them. Input: one byte picking the
// read sizes, then the peer's bytes.
#include "FedDevice.h"
#include "FuzzInput.h"
#include "HeartbeatReply.h"
#include "KSWindowsSDK.h"
#include "QuietLog.h"
#include "ReplyReader.h"

namespace {

// A command the heartbeat knows, or none, and its event.
bool isCommand(int command)
{
    const int event = heartbeatEventForCommand(command);
    return command == 0 ? event == -1 : event == RECEIVER_REQUESTS_START || event == RECEIVER_REQUESTS_STOP;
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
            FUZZ_CHECK(isCommand(heartbeatCommandForReply(reply.body())));
        }
    }
    // The bytes as a body of their own.
    FUZZ_CHECK(isCommand(heartbeatCommandForReply(bytes)));
    return 0;
}
