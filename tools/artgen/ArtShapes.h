#pragma once

#include <QColor>
#include <QImage>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QSize>

class QPainter;

// Drawing helpers shared by the picture painters.
class ArtShapes
{
public:
    enum class Direction { Left, Right, Up, Down };

    static QImage canvas(QSize size);
    static QPen pen(const QColor &colour, qreal width);
    // A rounded dark panel with a soft drop shadow in the margin around it.
    static void shadowedPanel(QImage &image, const QRectF &panel, qreal radius, int blur);
    static void chevron(QPainter &p, QPointF centre, qreal half, Direction direction);
    // The cast mark: a screen outline whose lower left corner carries three waves.
    static void castMark(QPainter &p, const QRectF &box, const QColor &colour, qreal width);
    // Concentric quarter waves around a corner point, used as a light watermark.
    static void waves(QPainter &p, QPointF corner, qreal first, qreal step, int count);

private:
    static void blurAlpha(QImage &image, int radius);
};
