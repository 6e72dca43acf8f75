#pragma once

#include <QByteArray>
#include <QPoint>
#include <QSize>

// The 32-byte pointer report: magic 0x2929, visible flag, x and y in a
// 1920 x 1080 frame (all little-endian 32-bit), then 16 zero bytes.
class PointerDatagram
{
public:
    static constexpr int Size = 32;
    static constexpr quint32 Magic = 0x2929;

    static QByteArray build(bool visible, const QPoint &scaled);

    // A position on the primary monitor in the 1920 x 1080 frame, rounded;
    // positions off the monitor scale the same way (negative or beyond the
    // frame). A monitor without size gives 0, 0.
    static QPoint scale(const QPoint &position, const QSize &primary);
};
