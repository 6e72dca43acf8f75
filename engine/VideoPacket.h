#pragma once

#include <QByteArray>
#include <QtGlobal>

// Framing of the video channel: a 128-byte header before every payload.
namespace VideoPacket {

constexpr int HeaderSize = 128;
constexpr quint16 TypeCodecConfig = 256;
constexpr quint16 TypeFrame = 257;

// Seconds since boot in the high word, the millisecond part as a 32-bit
// fraction in the low word.
quint64 videoTimestamp(quint32 tickMs);

QByteArray header(quint32 payloadLength, quint16 type, quint64 timestamp);

// Index of the first 00 00 00 01 in buffer[0 .. length-4), or -1.
int findStartCode(const unsigned char *buffer, int length);

} // namespace VideoPacket
