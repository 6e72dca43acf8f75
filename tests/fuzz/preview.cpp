// The receiver's screen-picture datagrams through the header's guards into
// the reassembly, and the pictures it completes through the size and scan
// checks and the decode at the sizes the preview window shows them at.
// Input: datagrams, each after its two-byte big-endian length.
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

// The picture label of the windowed preview, and of the preview full screen
// on the common screens; the n-th picture of an input is decoded at the n-th.
const QSize LabelSizes[] = {{960, 540}, {1920, 1080}, {3840, 2160}};
// As the loader decodes one picture at a time and drops the ones that come
// meanwhile, an input's time is that of a few decodes, however many
// pictures it holds.
constexpr int DecodedPerInput = 3;
static_assert(DecodedPerInput <= int(sizeof LabelSizes / sizeof *LabelSizes), "a label size for each");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QuietLog quiet;
    static const QuietQt quietQt;
    FuzzInput input(data, size);
    PictureAssembler assembler;
    PreviewDecoder decoder;
    std::optional<qint32> previousTotal;
    int decoded = 0;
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
        }
        if (picture && decoded < DecodedPerInput) {
            // Whatever the picture claims, what comes out is no larger than
            // asked for; the memory limits catch a decode of the claim, and
            // the time limit one whose work is unbounded.
            const QSize label = LabelSizes[decoded++];
            const PreviewDecoder::Result result = PreviewDecoder::decode(*picture, label);
            decoder.report(result);
            FUZZ_CHECK(result.image.isNull() == (result.refusal != nullptr));
            FUZZ_CHECK(result.image.isNull()
                       || (result.image.width() <= label.width() && result.image.height() <= label.height()));
        }
        FUZZ_CHECK(assembler.bufferedBytes() <= PictureAssembler::MaxPictureBytes);
        if (header->type == FragmentHeader::PictureType)
            previousTotal = header->totalSize;
    }
    return 0;
}
