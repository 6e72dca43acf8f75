/*
 * Paints the small button and state pictures. Each function opens a Glyph, a transparent canvas
 * with an antialiasing painter, draws in palette colours and returns the image through finish. A
 * bool picks the resting variant or an active one (hover, pressed, focused or selected). In the
 * active variant the stroke usually turns to the accent colour, and some add a soft disc or plate
 * behind.
 */
#include "GlyphArt.h"

#include "ArtPalette.h"
#include "ArtShapes.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Owns the canvas and the painter drawing on it.
struct Glyph
{
    explicit Glyph(QSize size) : image(ArtShapes::canvas(size)), p(&image)
    {
        p.setRenderHint(QPainter::Antialiasing);
    }
    // image is declared before p, so it is built first and the painter attaches to an existing
    // image. Reordering these members would break that.
    QImage image;
    QPainter p;
};

// An active state always takes the accent colour. Otherwise the caller's resting colour is used.
QColor stateColour(bool active, const QColor &resting)
{
    return active ? ArtPalette::accent() : resting;
}

// Leaves the painter with the soft accent brush. Callers set their own pen afterwards.
void hoverDisc(QPainter &p, QPointF centre, qreal radius)
{
    p.setPen(Qt::NoPen);
    p.setBrush(ArtPalette::accentSoft());
    p.drawEllipse(centre, radius, radius);
}

// Ends painting before the image is copied out, so the returned picture holds every stroke.
// Otherwise the painter would end only in the destructor, after the copy.
QImage finish(Glyph &g)
{
    g.p.end();
    return g.image;
}

} // namespace

QImage GlyphArt::closeButton(bool hover)
{
    Glyph g({30, 30});
    // A radius-14 disc on a 30 px canvas leaves a 1 px margin.
    if (hover)
        hoverDisc(g.p, {15, 15}, 14);
    g.p.setPen(ArtShapes::pen(stateColour(hover, ArtPalette::glyph()), 2.2));
    // Two diagonals of a 10 by 10 square centred on 15,15 form the cross.
    g.p.drawLine(QPointF(10, 10), QPointF(20, 20));
    g.p.drawLine(QPointF(20, 10), QPointF(10, 20));
    return finish(g);
}

QImage GlyphArt::menuButton(bool hover)
{
    Glyph g({30, 30});
    if (hover)
        hoverDisc(g.p, {15, 15}, 14);
    g.p.setPen(ArtShapes::pen(stateColour(hover, ArtPalette::glyph()), 2.2));
    // Three 12 px bars, 5 px apart, centred vertically.
    for (qreal y : {10.0, 15.0, 20.0})
        g.p.drawLine(QPointF(9, y), QPointF(21, y));
    return finish(g);
}

QImage GlyphArt::helpButton(bool hover)
{
    Glyph g({30, 30});
    if (hover)
        hoverDisc(g.p, {15, 15}, 14);
    const QColor colour = stateColour(hover, ArtPalette::glyph());
    g.p.setPen(ArtShapes::pen(colour, 1.8));
    g.p.setBrush(Qt::NoBrush);
    // A ring of radius 10, then a two-curve hook and a filled dot below it form the question mark.
    g.p.drawEllipse(QPointF(15, 15), 10, 10);
    QPainterPath hook;
    hook.moveTo(11.6, 12.6);
    hook.cubicTo(11.6, 8.4, 18.4, 8.4, 18.4, 12.4);
    hook.cubicTo(18.4, 14.8, 15.0, 15.0, 15.0, 17.6);
    g.p.setPen(ArtShapes::pen(colour, 2.0));
    g.p.drawPath(hook);
    g.p.setPen(Qt::NoPen);
    g.p.setBrush(colour);
    g.p.drawEllipse(QPointF(15, 20.8), 1.3, 1.3);
    return finish(g);
}

QImage GlyphArt::arrowButton(bool up, bool hover)
{
    Glyph g({30, 30});
    g.p.setPen(ArtShapes::pen(stateColour(hover, ArtPalette::glyphLight()), 2.2));
    // No hover disc is drawn; only the chevron's colour marks the hover state.
    ArtShapes::chevron(g.p, {15, 15}, 6.5,
                       up ? ArtShapes::Direction::Up : ArtShapes::Direction::Down);
    return finish(g);
}

QImage GlyphArt::radio(bool selected)
{
    Glyph g({30, 30});
    g.p.setBrush(Qt::NoBrush);
    // The ring turns to the accent colour when selected, and a filled inner dot of radius 6 is
    // added.
    g.p.setPen(ArtShapes::pen(selected ? ArtPalette::accent() : ArtPalette::ring(), 2.0));
    g.p.drawEllipse(QPointF(15, 15), 11, 11);
    if (selected) {
        g.p.setPen(Qt::NoPen);
        g.p.setBrush(ArtPalette::accent());
        g.p.drawEllipse(QPointF(15, 15), 6, 6);
    }
    return finish(g);
}

QImage GlyphArt::screenIcon(bool focused)
{
    Glyph g({36, 36});
    const QColor colour = stateColour(focused, ArtPalette::glyphLight());
    g.p.setPen(ArtShapes::pen(colour, 2.0));
    g.p.setBrush(Qt::NoBrush);
    // A monitor outline with a short stand and a base line.
    g.p.drawRoundedRect(QRectF(5, 7, 26, 18), 2.5, 2.5);
    g.p.drawLine(QPointF(18, 25), QPointF(18, 29.5));
    g.p.drawLine(QPointF(12, 30), QPointF(24, 30));
    return finish(g);
}

QImage GlyphArt::appIcon(bool focused)
{
    Glyph g({36, 36});
    const QColor colour = stateColour(focused, ArtPalette::glyphLight());
    g.p.setPen(ArtShapes::pen(colour, 2.0));
    g.p.setBrush(Qt::NoBrush);
    // A window outline with a title bar line, two dots and content blocks below.
    g.p.drawRoundedRect(QRectF(5, 7, 26, 22), 2.5, 2.5);
    g.p.drawLine(QPointF(5, 13), QPointF(31, 13));
    g.p.setPen(Qt::NoPen);
    g.p.setBrush(colour);
    for (qreal x : {8.5, 12.0})
        g.p.drawEllipse(QPointF(x, 10), 1.1, 1.1);
    g.p.drawRoundedRect(QRectF(9, 17, 8, 8), 1, 1);
    g.p.drawRoundedRect(QRectF(20, 17, 7, 2), 1, 1);
    g.p.drawRoundedRect(QRectF(20, 21, 7, 2), 1, 1);
    return finish(g);
}

QImage GlyphArt::minimiseButton(bool pressed, int side)
{
    // One painter serves both sides. For example, side 32 gives centre 16, a bar from 9.92 to
    // 22.08 at y 16.5 and a pressed disc of radius 15.
    Glyph g({side, side});
    const qreal c = side / 2.0;
    if (pressed)
        hoverDisc(g.p, {c, c}, c - 1);
    g.p.setPen(ArtShapes::pen(stateColour(pressed, ArtPalette::glyph()), 2.2));
    g.p.drawLine(QPointF(c - side * 0.19, c + 0.5), QPointF(c + side * 0.19, c + 0.5));
    return finish(g);
}

QImage GlyphArt::sizeButton(bool enterFullScreen)
{
    Glyph g({32, 32});
    g.p.setPen(Qt::NoPen);
    g.p.setBrush(QColor(0, 0, 0, 110));
    g.p.drawRoundedRect(QRectF(0, 0, 32, 32), 6, 6);
    g.p.setPen(ArtShapes::pen(Qt::white, 2.0));
    // Four corner brackets: pointing outwards to enlarge, inwards to restore.
    const qreal in = 10, out = 7, arm = 5;
    for (int corner = 0; corner < 4; ++corner) {
        const qreal sx = (corner & 1) ? -1 : 1;
        const qreal sy = (corner & 2) ? -1 : 1;
        const QPointF origin((corner & 1) ? 32 : 0, (corner & 2) ? 32 : 0);
        // Bit 0 mirrors x and bit 1 mirrors y for each corner. To enter, the tip sits 7 px in with
        // arms running inward, so the bracket points outward. To restore, the tip sits 12 px in
        // with arms running back toward the corner, so it points inward.
        const qreal d = enterFullScreen ? out : in + 2;
        const QPointF tip = origin + QPointF(sx * d, sy * d);
        const qreal a = enterFullScreen ? arm : -arm;
        const QPointF points[] = {tip + QPointF(sx * a, 0), tip, tip + QPointF(0, sy * a)};
        g.p.drawPolyline(points, 3);
    }
    return finish(g);
}

QImage GlyphArt::sideTab()
{
    Glyph g({45, 99});
    QPainterPath tab;
    // The 58-wide rectangle from x 2 runs past the 45 px canvas, so only the left corners appear
    // rounded.
    tab.addRoundedRect(QRectF(2, 0, 58, 99), 14, 14);
    g.p.setPen(Qt::NoPen);
    g.p.setBrush(ArtPalette::toolbar());
    g.p.drawPath(tab);
    g.p.setPen(ArtShapes::pen(Qt::white, 2.4));
    ArtShapes::chevron(g.p, {24, 49.5}, 9, ArtShapes::Direction::Left);
    return finish(g);
}

QImage GlyphArt::toolbarButton(ToolbarKey key, bool pressed)
{
    // The pressed variant adds a translucent rounded plate behind the glyph and switches the
    // stroke to the accent colour.
    Glyph g({75, 80});
    if (pressed) {
        g.p.setPen(Qt::NoPen);
        g.p.setBrush(QColor(255, 255, 255, 36));
        g.p.drawRoundedRect(QRectF(9, 10, 57, 60), 8, 8);
    }
    const QColor colour = pressed ? ArtPalette::accent() : QColor(255, 255, 255, 225);
    g.p.setPen(ArtShapes::pen(colour, 2.6));
    g.p.setBrush(Qt::NoBrush);
    switch (key) {
    case ToolbarKey::Collapse:
        ArtShapes::chevron(g.p, {37.5, 40}, 10, ArtShapes::Direction::Right);
        break;
    case ToolbarKey::Home: {
        // A roof polyline over three walls, plus a short centre line for the door.
        const QPointF roof[] = {{24, 41}, {37.5, 28.5}, {51, 41}};
        g.p.drawPolyline(roof, 3);
        const QPointF body[] = {{28, 38}, {28, 53}, {47, 53}, {47, 38}};
        g.p.drawPolyline(body, 4);
        g.p.drawLine(QPointF(37.5, 53), QPointF(37.5, 46));
        break;
    }
    case ToolbarKey::Back: {
        // An arrowhead pointing left, with a shaft that turns back under itself as a return arrow.
        const QPointF head[] = {{33, 31}, {24, 40}, {33, 49}};
        g.p.drawPolyline(head, 3);
        QPainterPath shaft;
        shaft.moveTo(24, 40);
        shaft.lineTo(42, 40);
        shaft.cubicTo(54, 40, 54, 53, 42, 53);
        shaft.lineTo(36, 53);
        g.p.drawPath(shaft);
        break;
    }
    }
    return finish(g);
}
