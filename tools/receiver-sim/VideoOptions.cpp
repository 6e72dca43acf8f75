/*
 * Parses the two structured video options. Each setter leaves its fields untouched when the text
 * is bad.
 */
#include "VideoOptions.h"

#include <QStringList>

bool VideoOptions::setSamplePoints(const QString &text)
{
    QList<QPoint> points;
    // Empty pairs are skipped and spaces around the numbers are trimmed, so "10, 20;;30,40" gives
    // two points, while an empty text fails.
    for (const QString &pair : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList xy = pair.split(QLatin1Char(','));
        bool okX = false;
        bool okY = false;
        const int x = xy.value(0).trimmed().toInt(&okX);
        const int y = xy.value(1).trimmed().toInt(&okY);
        if (xy.size() != 2 || !okX || !okY || x < 0 || y < 0)
            return false;
        points.append(QPoint(x, y));
    }
    if (points.isEmpty())
        return false;
    samplePoints = points;
    return true;
}

bool VideoOptions::setStall(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('@'));
    bool okMs = false;
    bool okAfter = true;
    const int ms = parts.value(0).toInt(&okMs);
    // Without "@", the stall starts 1000 ms in. "500@0" stalls for 500 ms right away, and a second
    // "@" is refused.
    const int after = parts.size() > 1 ? parts.at(1).toInt(&okAfter) : 1000;
    if (parts.size() > 2 || !okMs || !okAfter || ms <= 0 || after < 0)
        return false;
    stallMs = ms;
    stallAfterMs = after;
    return true;
}
