/*
 * Builds the key, the local name and the greeting bytes that copies of the program compare to find
 * one another; the key hashes fixed text only, so every copy derives the same one, and the
 * greeting ends with a checksum over all of its earlier bytes.
 */
#include "SingleInstanceProtocol.h"

#include <QCryptographicHash>
#include <QStandardPaths>
#include <QtEndian>

namespace SingleInstance {

QString instanceKey()
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData("SingleApplication", 17);
    hash.addData("Corvana kestro client");
    // Slashes become underscores because nativeName joins the key to a folder with "/", where a
    // slash would add a folder level.
    return QString::fromLatin1(hash.result().toBase64()).replace(QLatin1Char('/'), QLatin1Char('_'));
}

QString nativeName(const QString &key)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? key : folder + QLatin1Char('/') + key;
}

QByteArray checksumDigits(quint16 value)
{
    QByteArray text;
    // The loop runs at least once, so 0 gives "0"; 0x0305 gives the digits 3 and 5, written "35".
    do {
        const int digit = value % 256;
        text.prepend(char(digit < 10 ? digit + 0x30 : (digit + 0x57) % 256));
        value /= 256;
    } while (value > 0);
    return text;
}

QByteArray checksumText(const QByteArray &bytes)
{
    return checksumDigits(qChecksum(bytes.constData(), uint(bytes.size())));
}

QByteArray greeting(const QString &key, char type, quint32 instanceNumber)
{
    QByteArray bytes = key.toLatin1();
    bytes.append(type);
    char number[4];
    qToLittleEndian(instanceNumber, number);
    bytes.append(number, sizeof(number));
    return bytes + checksumText(bytes);
}

} // namespace SingleInstance
