/*
 * Maps receiver positions from its 1920x1080 frame onto the target monitor, placed right of the
 * primary one when the screen is extended.
 */
#include "InputScaling.h"

#include <QtGlobal>

#include <cmath>

namespace {

int scaleAxis(quint16 value, int extent, int frame, Scaling scaling)
{
    const qint64 v = qMin<qint64>(value, frame - 1);
    const qint64 product = v * extent;
    // Example: x=1 on a 1366-wide monitor gives 1366/1920 = 0.71, rounded to 1, truncated to 0.
    const qint64 scaled = scaling == Scaling::Rounded ? qint64(std::trunc(double(product) / frame + 0.5))
                                                      : product / frame;
    return int(qBound<qint64>(0, scaled, extent - 1));
}

} // namespace

QPoint scaleToScreen(quint16 x, quint16 y, const ScreenGeometry &screen, Scaling scaling)
{
    const int w = screen.primarySize.width();
    const int h = screen.primarySize.height();
    QPoint p(scaleAxis(x, w, InputFrameWidth, scaling), scaleAxis(y, h, InputFrameHeight, scaling));
    if (screen.extended)
        p.rx() += w;
    return p + screen.primaryOrigin;
}
