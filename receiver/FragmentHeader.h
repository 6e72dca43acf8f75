#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// The head of one datagram of the receiver's screen picture: big-endian
// 32-bit fields, then payloadLength bytes of the JPEG file.
struct FragmentHeader
{
    static constexpr int Size = 44;
    static constexpr qint32 PictureType = 1;

    qint32 type = 0;
    qint32 totalSize = 0;
    qint32 index = 0;
    qint32 lastIndex = 0;
    qint32 payloadLength = 0;

    // nullopt when the datagram is shorter than the header or its payload
    // length is negative or runs past the datagram.
    static std::optional<FragmentHeader> parse(const QByteArray &datagram);
    // The datagram a receiver sends; the unread fields are zero.
    static QByteArray build(const FragmentHeader &header, const QByteArray &payload);
};
