/*
 * Draws the brand pictures. paintIcon draws the icon once in 128-unit coordinates. The raster
 * sizes reuse it by scaling the painter, and the SVG reuses it through a matching view box. logo
 * places the rendered icon beside a two-colour word. The backgrounds combine gradients with
 * ArtShapes' waves and its shadowed panel.
 */
#include "BrandArt.h"

#include "ArtPalette.h"
#include "ArtShapes.h"

#include <QConicalGradient>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <QtMath>

namespace {

// The icon is drawn on a square of this side; other sizes scale the painter.
constexpr int IconSide = 128;

void paintIcon(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, IconSide, IconSide);
    fill.setColorAt(0.0, ArtPalette::accent());
    fill.setColorAt(1.0, ArtPalette::accentDeep());
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // A rounded square inset 4 units on each side, filled with a diagonal gradient; the cast mark
    // is drawn over it in white.
    p.drawRoundedRect(QRectF(4, 4, 120, 120), 28, 28);
    ArtShapes::castMark(p, QRectF(26, 32, 76, 60), Qt::white, 9);
}

} // namespace

QImage BrandArt::icon()
{
    return icon(IconSide);
}

QImage BrandArt::icon(int side)
{
    QImage image = ArtShapes::canvas({side, side});
    QPainter p(&image);
    // Scaling the painter keeps vector edges sharp at every side. For example, side 16 gives
    // factor 0.125, so the 9-unit mark stroke becomes 1.125 px.
    p.scale(qreal(side) / IconSide, qreal(side) / IconSide);
    paintIcon(p);
    return image;
}

bool BrandArt::writeIconSvg(const QString &path)
{
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize({IconSide, IconSide});
    // At 96 dpi the written width and height are the side in CSS pixels.
    svg.setResolution(96);
    svg.setViewBox(QRect(0, 0, IconSide, IconSide));
    svg.setTitle(QStringLiteral("Castwell"));
    QPainter p;
    // begin fails when the generator cannot open its output, and the function then reports false
    // without painting.
    if (!p.begin(&svg))
        return false;
    paintIcon(p);
    // The result of end is returned, so success means the SVG was finished.
    return p.end();
}

QImage BrandArt::logo()
{
    QImage image = ArtShapes::canvas({360, 96});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The icon is rendered at 128 px and drawn into a 72 px square, so the painter scales it down.
    p.drawImage(QRectF(8, 12, 72, 72), icon());

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(46);
    font.setBold(true);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const QString first = QStringLiteral("Cast");
    // Setting the baseline half a cap height below 48 centres the capital letters on the middle of
    // the 96 px image.
    const qreal baseline = 48 + metrics.capHeight() / 2;
    p.setPen(Qt::white);
    p.drawText(QPointF(96, baseline), first);
    p.setPen(ArtPalette::accent());
    // The second word starts at the first word's advance, so the two parts read as one word in two
    // colours.
    p.drawText(QPointF(96 + metrics.horizontalAdvance(first), baseline), QStringLiteral("well"));
    return image;
}

QImage BrandArt::spinner()
{
    QImage image = ArtShapes::canvas({90, 90});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(45, 45);
    const qreal radius = 34;
    // The tail fades into nothing, so the turn reads as motion.
    QConicalGradient sweep(centre, 90);
    QColor head = ArtPalette::accent();
    QColor tail = head;
    tail.setAlpha(0);
    sweep.setColorAt(0.0, head);
    sweep.setColorAt(0.85, tail);
    sweep.setColorAt(1.0, tail);
    QPen pen(QBrush(sweep), 8);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    // Starts at the top and sweeps -300 degrees, which is clockwise, leaving a 60-degree gap. The
    // dot drawn next sits at the top, where the arc starts.
    p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 90 * 16, -300 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(head);
    p.drawEllipse(QPointF(centre.x(), centre.y() - radius), 4, 4);
    return image;
}

QImage BrandArt::background()
{
    QImage image = ArtShapes::canvas({950, 574});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 574);
    fill.setColorAt(0.0, QColor(0x26, 0x2B, 0x37));
    fill.setColorAt(1.0, QColor(0x1A, 0x1D, 0x25));
    p.fillRect(image.rect(), fill);
    p.setPen(ArtShapes::pen(QColor(255, 255, 255, 10), 18));
    // Centres the rings on the bottom-right corner with radii 160, 230, 300, 370 and 440.
    ArtShapes::waves(p, QPointF(950, 574), 160, 70, 5);
    return image;
}

QImage BrandArt::aboutBackground()
{
    QImage image = ArtShapes::canvas({600, 404});
    // A 540 by 344 panel on a 600 by 404 canvas leaves a 30 px margin on every side for the
    // shadow.
    ArtShapes::shadowedPanel(image, QRectF(30, 30, 540, 344), 8, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath inside;
    inside.addRoundedRect(QRectF(31, 31, 538, 342), 7, 7);
    // Clipping one pixel inside the panel keeps the waves off its edge stroke and off the shadow.
    p.setClipPath(inside);
    p.setPen(ArtShapes::pen(QColor(0x1B, 0xB7, 0xB5, 18), 14));
    // The corner is the panel's bottom-right, which gives radii 70, 114, 158 and 202.
    ArtShapes::waves(p, QPointF(570, 374), 70, 44, 4);
    return image;
}
