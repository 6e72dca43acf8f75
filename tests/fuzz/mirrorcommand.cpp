// The receiver's text on the command channel, read by read. Input: one byte
// picking the read sizes, then the peer's bytes.
#include "MirrorCommandScanner.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const quint8 split = input.byte();
    MirrorCommandScanner scanner;
    QString text;
    bool stopped = false;
    for (const QByteArray &read : splitIntoReads(input.rest(), split)) {
        const QString command = MirrorCommandScanner::commandText(read);
        FUZZ_CHECK(!command.contains(QChar(0)));
        text += command;
        stopped = scanner.take(command) || stopped;
        // Seen exactly when the text so far holds a command, however split.
        FUZZ_CHECK(stopped
                   == (text.contains(QLatin1String("INTERRUPT_MIRROR")) || text.contains(QLatin1String("STOP_MIRROR"))));
    }
    return 0;
}
