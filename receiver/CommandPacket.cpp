/*
 * Builds the fixed-size command datagram: a zero-filled buffer gets the type and the text length
 * as big-endian 32-bit words, then the text, cut to fit, at its fixed offset.
 */
#include "CommandPacket.h"

#include <QtEndian>

namespace {
constexpr int TypeOffset = 0;
constexpr int LengthOffset = 12;
} // namespace

CommandPacket::CommandPacket(quint32 type, const QByteArray &text)
    : m_bytes(Size, '\0')
{
    const QByteArray fitted = text.left(MaxTextLength);
    uchar *data = reinterpret_cast<uchar *>(m_bytes.data());
    qToBigEndian<quint32>(type, data + TypeOffset);
    qToBigEndian<quint32>(quint32(fitted.size()), data + LengthOffset);
    // For example, "getScreenCap" is 12 bytes, so bytes 12 to 15 hold 12 and bytes 20 to 31 the
    // text; the remaining bytes stay zero.
    m_bytes.replace(TextOffset, fitted.size(), fitted);
}

CommandPacket CommandPacket::discoveryProbe()
{
    return CommandPacket(DiscoveryType, QByteArrayLiteral("Brivano318Lux"));
}

CommandPacket CommandPacket::screenCaptureRequest()
{
    return CommandPacket(ScreenCaptureType, QByteArrayLiteral("getScreenCap"));
}
