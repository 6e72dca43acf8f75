/*
 * Packs the visibility flag and a position into the fixed little-endian report, and maps monitor
 * positions into the 1920 x 1080 frame.
 */
#include "PointerDatagram.h"

#include <QtEndian>

#include <cmath>

namespace {

int scaleAxis(int value, int extent, int frame)
{
    if (extent <= 0)
        return 0;
    // The 64-bit product avoids overflow. For example, 960 * 1920 / 1280 + 0.5 = 1440.5, which
    // truncates to 1440.
    return int(std::trunc(double(qint64(value) * frame) / extent + 0.5));
}

} // namespace

QByteArray PointerDatagram::build(bool visible, const QPoint &scaled)
{
    QByteArray out(Size, '\0');
    uchar *p = reinterpret_cast<uchar *>(out.data());
    qToLittleEndian<quint32>(Magic, p);
    qToLittleEndian<quint32>(visible ? 1 : 0, p + 4);
    qToLittleEndian<qint32>(scaled.x(), p + 8);
    qToLittleEndian<qint32>(scaled.y(), p + 12);
    return out;
}

QPoint PointerDatagram::scale(const QPoint &position, const QSize &primary)
{
    return QPoint(scaleAxis(position.x(), primary.width(), 1920), scaleAxis(position.y(), primary.height(), 1080));
}
