/*
 * Drawing helpers that the picture painters share. Every picture starts from canvas, and strokes
 * come from pen. shadowedPanel paints a dark rounded rectangle over a shadow made by blurring a
 * black silhouette with blurAlpha. chevron and waves stroke with whatever pen the caller's painter
 * holds. castMark sets its own pen and brush and leaves the painter with them.
 */
#include "ArtShapes.h"

#include "ArtPalette.h"

#include <QPainter>
#include <QPainterPath>

#include <vector>

QImage ArtShapes::canvas(QSize size)
{
    // Premultiplied ARGB is the format QPainter draws into fastest. The fill is needed because a
    // new QImage's pixels are not initialised.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QPen ArtShapes::pen(const QColor &colour, qreal width)
{
    QPen pen(colour, width);
    // Round caps and joins soften the ends and corners of thin strokes.
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void ArtShapes::blurAlpha(QImage &image, int radius)
{
    // Three box passes each way approximate a Gaussian well enough for a shadow.
    const int w = image.width();
    const int h = image.height();
    // Copies alpha into a flat row-major buffer of w*h ints. The colour channels are discarded and
    // rewritten as black at the end, so afterwards the image holds only a black shadow.
    std::vector<int> alpha(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[static_cast<size_t>(y) * w + x] = qAlpha(line[x]);
    }
    std::vector<int> tmp(alpha.size());
    // Each output is the truncated mean of span samples; for example, radius 8 gives span 17.
    const int span = 2 * radius + 1;
    // One pass runs a sliding sum along every row (horizontal) or every column. Samples beyond the
    // ends are clamped to the edge pixel, so the borders are not darkened by transparent padding.
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto at = [&](int i) -> int & {
                const int x = horizontal ? i : o;
                const int y = horizontal ? o : i;
                return alpha[static_cast<size_t>(y) * w + x];
            };
            int sum = 0;
            // Seeds the window for position 0 with indices -radius..radius, clamped into
            // 0..inner-1.
            for (int i = -radius; i <= radius; ++i)
                sum += at(qBound(0, i, inner - 1));
            for (int i = 0; i < inner; ++i) {
                const int x = horizontal ? i : o;
                const int y = horizontal ? o : i;
                tmp[static_cast<size_t>(y) * w + x] = sum / span;
                // Moves the window one step by adding the sample entering at i+radius+1 and
                // dropping the one leaving at i-radius. The cost per pixel therefore does not grow
                // with radius.
                sum += at(qMin(i + radius + 1, inner - 1)) - at(qMax(i - radius, 0));
            }
        }
        // The swap leaves the result in alpha and reuses the old buffer as scratch for the next
        // pass.
        alpha.swap(tmp);
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgba(0, 0, 0, alpha[static_cast<size_t>(y) * w + x]);
    }
}

void ArtShapes::shadowedPanel(QImage &image, const QRectF &panel, qreal radius, int blur)
{
    // The silhouette is drawn on its own canvas so that only the shadow is blurred before it is
    // composited under the panel.
    QImage shadow = canvas(image.size());
    {
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 150));
        // Offsets the shadow down by a quarter of blur and blurs it with a third. For example,
        // blur 24 gives a 6 px drop and radius 8.
        p.drawRoundedRect(panel.translated(0, blur / 4.0), radius, radius);
    }
    blurAlpha(shadow, blur / 3);

    QPainter p(&image);
    p.drawImage(0, 0, shadow);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen(ArtPalette::panelEdge(), 1.0));
    p.setBrush(ArtPalette::panel());
    // Insetting by half a pixel puts the 1 px edge stroke on pixel centres, inside panel.
    p.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void ArtShapes::chevron(QPainter &p, QPointF centre, qreal half, Direction direction)
{
    // The arms span 2*half across and half deep; for example, half 6.5 draws a 13 by 6.5 open
    // polyline with the painter's current pen.
    const qreal depth = half / 2.0;
    QPointF a, b, c;
    switch (direction) {
    case Direction::Down:
        a = {-half, -depth}; b = {0, depth}; c = {half, -depth};
        break;
    case Direction::Up:
        a = {-half, depth}; b = {0, -depth}; c = {half, depth};
        break;
    case Direction::Left:
        a = {depth, -half}; b = {-depth, 0}; c = {depth, half};
        break;
    case Direction::Right:
        a = {-depth, -half}; b = {depth, 0}; c = {-depth, half};
        break;
    }
    const QPointF points[] = {centre + a, centre + b, centre + c};
    p.drawPolyline(points, 3);
}

void ArtShapes::castMark(QPainter &p, const QRectF &box, const QColor &colour, qreal width)
{
    // The waves are laid out in stroke widths, so the mark reads at any size.
    const QPointF corner = box.bottomLeft();
    // Every gap is a multiple of width. For example, width 9 gives inner 18.9, outer 31.5, opening
    // 43.2 and corner radius 8.1.
    const qreal inner = 2.1 * width;
    const qreal outer = 3.5 * width;
    const qreal opening = outer + 1.3 * width;
    const qreal r = width * 0.9;

    // The outline starts on the left edge above the corner and runs clockwise round three rounded
    // corners. It stops on the bottom edge, leaving the lower-left corner open by opening so the
    // waves fit in the gap.
    QPainterPath screen;
    screen.moveTo(box.left(), box.bottom() - opening);
    screen.lineTo(box.left(), box.top() + r);
    screen.quadTo(box.topLeft(), QPointF(box.left() + r, box.top()));
    screen.lineTo(box.right() - r, box.top());
    screen.quadTo(box.topRight(), QPointF(box.right(), box.top() + r));
    screen.lineTo(box.right(), box.bottom() - r);
    screen.quadTo(box.bottomRight(), QPointF(box.right() - r, box.bottom()));
    screen.lineTo(box.left() + opening, box.bottom());
    p.setPen(pen(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(screen);

    // Qt measures angles counter-clockwise in sixteenths of a degree, so 0 to 90*16 is the quarter
    // above and to the right of the corner, inside the box.
    for (qreal rad : {inner, outer})
        p.drawArc(QRectF(corner.x() - rad, corner.y() - rad, 2 * rad, 2 * rad), 0, 90 * 16);

    const qreal dot = 1.05 * width;
    QPainterPath quarter;
    quarter.moveTo(corner);
    // QPainterPath::arcTo takes plain degrees, unlike drawArc. This closes a filled quarter disc
    // of radius 1.05*width at the corner.
    quarter.arcTo(QRectF(corner.x() - dot, corner.y() - dot, 2 * dot, 2 * dot), 0, 90);
    quarter.closeSubpath();
    p.setPen(pen(colour, width * 0.5));
    p.setBrush(colour);
    p.drawPath(quarter);
}

void ArtShapes::waves(QPainter &p, QPointF corner, qreal first, qreal step, int count)
{
    for (int i = 0; i < count; ++i) {
        const qreal rad = first + i * step;
        // The span from 90 to 180 degrees is the quarter above and to the left of corner, so a
        // bottom-right corner keeps the rings inside the image. The radii are first + i*step.
        p.drawArc(QRectF(corner.x() - rad, corner.y() - rad, 2 * rad, 2 * rad), 90 * 16, 90 * 16);
    }
}
