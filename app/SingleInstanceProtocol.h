#pragma once

#include <QByteArray>
#include <QString>

// Names and the greeting that instances of the program exchange to find out
// which of them runs first (see SingleApplication).
namespace SingleInstance {

// The same for every copy of the program: 44 characters of Base64 with "/"
// replaced by "_".
QString instanceKey();

// Where the shared block and the local server of the key live: a path in the
// user's private runtime folder, so that every user session has its own.
QString nativeName(const QString &key);

// A 16-bit value written in base 256, most significant digit first, each
// digit d as the byte d + '0' below 10, else d + 'a' - 10 (modulo 256).
QByteArray checksumDigits(quint16 value);

// checksumDigits of the bytes' CRC-16/X-25 (qChecksum).
QByteArray checksumText(const QByteArray &bytes);

// Key, type ('N', 'S' or 'R'), instance number (little-endian), checksum text.
QByteArray greeting(const QString &key, char type, quint32 instanceNumber);

} // namespace SingleInstance
