// The receiver's screen-picture datagrams through the header's guards into
// the reassembly. Input: datagrams, each after its two-byte big-endian
// length.
#include "FragmentHeader.h"
#include "PictureAssembler.h"

#include "FuzzInput.h"
#include "QuietLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QuietLog quiet;
    FuzzInput input(data, size);
    PictureAssembler assembler;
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
        if (picture)
            FUZZ_CHECK(!picture->isEmpty()
                       && (picture->size() == header->totalSize || picture->size() == previousTotal.value_or(-1)));
        FUZZ_CHECK(assembler.bufferedBytes() <= PictureAssembler::MaxPictureBytes);
        if (header->type == FragmentHeader::PictureType)
            previousTotal = header->totalSize;
    }
    return 0;
}
