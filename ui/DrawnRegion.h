#pragma once

#include <QRegion>

class QImage;
class QWidget;

// The part of a translucent window that its painting covers: the shape that
// lets the desktop show, and the clicks through, wherever nothing is drawn.
struct DrawnRegion
{
    // The pixels of the widget as it draws itself, children included and
    // its mask ignored, that are at least minimumAlpha opaque.
    static QRegion of(QWidget *widget, int minimumAlpha);
    static QRegion ofImage(const QImage &image, int minimumAlpha);
};
