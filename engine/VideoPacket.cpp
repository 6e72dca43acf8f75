/*
 * Builds the video channel's headers and timestamps and finds Annex B start codes in encoded
 * output.
 */
#include "VideoPacket.h"

#include <QtEndian>

namespace VideoPacket {

quint64 videoTimestamp(quint32 tickMs)
{
    const quint64 seconds = tickMs / 1000;
    // The milliseconds become microseconds scaled by 2^32 / 10^6: tickMs 1500 gives high word 1
    // and low word 2147483648.
    const double fraction = double((tickMs % 1000) * 1000) * 4294967296.0 * 0.000001;
    return (seconds << 32) + quint64(fraction);
}

QByteArray header(quint32 payloadLength, quint16 type, quint64 timestamp)
{
    // Bytes 6 and 7 and everything past byte 15 stay zero.
    QByteArray bytes(HeaderSize, '\0');
    uchar *p = reinterpret_cast<uchar *>(bytes.data());
    qToLittleEndian(payloadLength, p);
    qToLittleEndian(type, p + 4);
    qToLittleEndian(quint32(timestamp & 0xffffffffu), p + 8);
    qToLittleEndian(quint32(timestamp >> 32), p + 12);
    return bytes;
}

int findStartCode(const unsigned char *buffer, int length)
{
    // With length 4 or less no index is checked and the result is -1.
    for (int i = 0; i < length - 4; ++i) {
        if (buffer[i] == 0 && buffer[i + 1] == 0 && buffer[i + 2] == 0 && buffer[i + 3] == 1)
            return i;
    }
    return -1;
}

} // namespace VideoPacket
