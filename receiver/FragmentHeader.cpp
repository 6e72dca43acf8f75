/*
 * Reads and writes the fixed 44-byte fragment header as five big-endian 32-bit fields at fixed
 * offsets. Bytes 4 to 15, 28 to 35 and 40 to 43 are neither read nor written here.
 */
#include "FragmentHeader.h"

#include <QtEndian>

namespace {

constexpr int TypeOffset = 0;
constexpr int TotalSizeOffset = 16;
constexpr int IndexOffset = 20;
constexpr int LastIndexOffset = 24;
constexpr int PayloadLengthOffset = 36;

// The caller must keep offset + 4 within bytes; parse checks the datagram's size before any read.
qint32 field(const QByteArray &bytes, int offset)
{
    return qFromBigEndian<qint32>(bytes.constData() + offset);
}

void put(uchar *bytes, int offset, qint32 value)
{
    qToBigEndian<qint32>(value, bytes + offset);
}

} // namespace

std::optional<FragmentHeader> FragmentHeader::parse(const QByteArray &datagram)
{
    if (datagram.size() < Size)
        return std::nullopt;
    FragmentHeader header;
    header.type = field(datagram, TypeOffset);
    header.totalSize = field(datagram, TotalSizeOffset);
    header.index = field(datagram, IndexOffset);
    header.lastIndex = field(datagram, LastIndexOffset);
    header.payloadLength = field(datagram, PayloadLengthOffset);
    // Compared against the bytes after the header, so nothing is added that could overflow: a
    // 100-byte datagram admits at most 56 payload bytes.
    if (header.payloadLength < 0 || header.payloadLength > datagram.size() - Size)
        return std::nullopt;
    return header;
}

QByteArray FragmentHeader::build(const FragmentHeader &header, const QByteArray &payload)
{
    // Zero-initialised, so the fields that are not written go out as zero.
    uchar bytes[Size] = {};
    put(bytes, TypeOffset, header.type);
    put(bytes, TotalSizeOffset, header.totalSize);
    put(bytes, IndexOffset, header.index);
    put(bytes, LastIndexOffset, header.lastIndex);
    put(bytes, PayloadLengthOffset, header.payloadLength);
    // The header's payloadLength is written as given; it is not compared with payload's size.
    return QByteArray(reinterpret_cast<const char *>(bytes), Size) + payload;
}
