// The receiver's screen-picture datagrams through the header's guards into
// the reassembly, and every picture it completes through the size check and
// the scaled decode. Input: datagrams, each after its two-byte big-endian
// length.
#include "FragmentHeader.h"
#include "PictureAssembler.h"
#include "PreviewDecoder.h"

#include "FuzzInput.h"
#include "QuietLog.h"

#include <QtGlobal>

namespace {

// The decoder's complaints about broken pictures go to Qt's plain output,
// which costs more than the decode.
struct QuietQt
{
    QuietQt()
    {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    }
};

// Small, so that a run spends its time on the header and the reassembly.
const QSize ScaledSize(64, 36);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QuietLog quiet;
    static const QuietQt quietQt;
    FuzzInput input(data, size);
    PictureAssembler assembler;
    PreviewDecoder decoder;
    std::optional<qint32> previousTotal;
    for (;;) {
        const int length = input.u16();
        const QByteArray datagram = input.take(length);
        if (datagram.isEmpty())
            break;
        const std::optional<FragmentHeader> header = FragmentHeader::parse(datagram);
        if (!header)
            continue;
        FUZZ_CHECK(header->payloadLength >= 0 && header->payloadLength <= datagram.size() - FragmentHeader::Size);
        const std::optional<QByteArray> picture
            = assembler.take(*header, datagram.mid(FragmentHeader::Size, header->payloadLength));
        // A picture handed on is whole: as large as its closing fragment or
        // the run before it declared.
        if (picture) {
            FUZZ_CHECK(!picture->isEmpty()
                       && (picture->size() == header->totalSize || picture->size() == previousTotal.value_or(-1)));
            // Whatever the picture claims, what comes out is no larger than
            // asked for; the memory limits catch a decode of the claim.
            const QImage image = decoder.decode(*picture, ScaledSize);
            FUZZ_CHECK(image.isNull()
                       || (image.width() <= ScaledSize.width() && image.height() <= ScaledSize.height()));
        }
        FUZZ_CHECK(assembler.bufferedBytes() <= PictureAssembler::MaxPictureBytes);
        if (header->type == FragmentHeader::PictureType)
            previousTotal = header->totalSize;
    }
    return 0;
}
