#pragma once

#include <QRgb>
#include <QtGlobal>

// Whether two colours differ by at most tolerance in each channel: what
// H.264, JPEG or a compositor's blending leave of a flat colour. Inline, as
// the support library itself does not link Qt's GUI module.
inline bool coloursNear(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}
