// The replies of one session or heartbeat connection, taken as the waits of
// its requests take them: SessionReplyWait with the CSeq waited for, the
// late and stray replies dropped before a request, and the heartbeat's
// exchanges. Input: one byte picking the read sizes, one of flags (bit 0
// heartbeat, bit 1 the peer closes after its bytes, bits 2-4 a stop after
// that many stop checks times 3), one for the number of waits (1-8), one per
// wait (session: bit 0 drop what has arrived first, bit 1 wait 1 ms, bits
// 2-7 the CSeq; heartbeat: bit 0 a new exchange, bit 1 wait 1 ms), then the
// peer's bytes.
#include "FedSocket.h"
#include "FuzzInput.h"
#include "HeartbeatReplies.h"
#include "QuietLog.h"
#include "ReplyStream.h"
#include "SessionReplyBook.h"
#include "SessionReplyWait.h"

namespace {

bool isCommand(int command)
{
    return command == 0 || command == 768 || command == 769 || command == 770;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QuietLog quiet;
    FuzzInput input(data, size);
    const quint8 split = input.byte();
    const quint8 flags = input.byte();
    const int waits = 1 + input.byte() % 8;
    const QByteArray choices = input.take(size_t(waits));
    const QByteArray bytes = input.rest();

    const bool heartbeat = flags & 1;
    FedSocket socket(splitIntoReads(bytes, split), flags & 2);
    const int stopAfter = ((flags >> 2) & 7) * 3;
    int checks = 0;
    const StopCheck stopped = [&] { return stopAfter > 0 && ++checks > stopAfter; };

    ReplyStream replies;
    SessionReplyBook book;
    HeartbeatReplies beats;
    int command = 0;
    for (int i = 0; i < choices.size(); ++i) {
        const quint8 choice = quint8(choices[i]);
        const int timeoutMs = choice & 2 ? 1 : 0;
        const qint64 before = heartbeat ? beats.bytesTaken() : replies.bytesTaken();
        if (heartbeat) {
            if (choice & 1 || i == 0)
                beats.beginExchange();
            command = beats.take(socket, timeoutMs, command, stopped);
            FUZZ_CHECK(isCommand(command));
        } else {
            if (choice & 1)
                replies.dropArrived(socket, SessionReplyWait::BudgetBytes,
                                    [&book](const ReplyReader &reply) { book.dropped(reply); });
            const QByteArray body = SessionReplyWait("SETUP", choice >> 2).run(replies, book, socket, timeoutMs, stopped);
            // A body is one reply's, within the reader's limit, and came from the peer.
            FUZZ_CHECK(body.size() <= ReplyReader::DefaultMaxSize);
            FUZZ_CHECK(bytes.contains(body));
        }
        // No byte is lost or counted twice: what was taken and what is left
        // on the socket are what the peer sent so far.
        const qint64 taken = heartbeat ? beats.bytesTaken() : replies.bytesTaken();
        FUZZ_CHECK(taken >= before);
        FUZZ_CHECK(taken + socket.bytesAvailable() == socket.fed());
    }
    return 0;
}
