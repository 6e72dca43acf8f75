// The session and heartbeat replies, read as ReplyReader reads them off the
// socket. Input: one byte picking the read sizes, one picking the size
// limit, then the peer's bytes.
#include "FedDevice.h"
#include "FuzzInput.h"
#include "QuietLog.h"
#include "ReplyReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QuietLog quiet;
    FuzzInput input(data, size);
    const quint8 split = input.byte();
    const quint8 limit = input.byte();
    const int maxSize = limit == 0xff ? ReplyReader::DefaultMaxSize : 16 + limit * 16;
    const QByteArray bytes = input.rest();

    FedDevice whole;
    whole.feed(bytes);
    ReplyReader once(maxSize);
    once.readFromSocket(&whole);

    FedDevice device;
    ReplyReader reader(maxSize);
    for (const QByteArray &read : splitIntoReads(bytes, split)) {
        device.feed(read);
        reader.readFromSocket(&device);
    }

    // How the bytes arrive changes nothing.
    FUZZ_CHECK(reader.state() == once.state());
    const QByteArray rest = device.rest();
    FUZZ_CHECK(rest == whole.rest());
    if (!reader.isComplete()) {
        FUZZ_CHECK(reader.body().isEmpty());
        return 0;
    }
    FUZZ_CHECK(reader.version() == once.version() && reader.statusCode() == once.statusCode()
               && reader.reason() == once.reason() && reader.body() == once.body());
    // A complete reply took its own bytes only, within the limit, and its
    // body is as long as announced.
    const int taken = bytes.size() - rest.size();
    FUZZ_CHECK(taken <= maxSize);
    FUZZ_CHECK(bytes.endsWith(rest));
    FUZZ_CHECK(bytes.left(taken).endsWith(reader.body()));
    const QByteArray length = reader.header("Content-Length");
    FUZZ_CHECK(reader.body().size() == (reader.hasHeader("Content-Length") ? length.toLongLong() : 0));
    return 0;
}
