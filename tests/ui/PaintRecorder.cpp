/*
 * Implements PaintRecorder with a private QPaintEngine. The engine accepts every begin and end,
 * tracks the transform and the smooth-pixmap hint from state updates, and appends a PixmapDraw for
 * each drawPixmap. Polygons and rects are dropped. The recorder owns the engine and returns it
 * from paintEngine, so a QPainter opened on the recorder sends its calls here, while metric
 * reports the given size at 96 dpi.
 */
#include "PaintRecorder.h"

#include <QPixmap>

#include <climits>

class PaintRecorder::Engine : public QPaintEngine
{
public:
    // Claiming every feature keeps QPainter from transforming pixmaps itself.
    Engine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only the dirty parts are copied, so each value persists until it next changes, and a
    // recorded draw carries the latest state sent before it.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            transform = state.transform();
        if (state.state() & QPaintEngine::DirtyHints)
            smooth = state.renderHints().testFlag(QPainter::SmoothPixmapTransform);
    }

    void drawPixmap(const QRectF &target, const QPixmap &pixmap, const QRectF &) override
    {
        // The source rectangle is ignored; only the pixmap's size is kept.
        draws.append({transform, target, pixmap.size(), smooth});
    }

    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}

    QTransform transform;
    bool smooth = false;
    QVector<PixmapDraw> draws;
};

PaintRecorder::PaintRecorder(const QSize &size)
    : m_size(size)
    , m_engine(new Engine)
{
}

PaintRecorder::~PaintRecorder() = default;

QPaintEngine *PaintRecorder::paintEngine() const
{
    return m_engine.get();
}

const QVector<PaintRecorder::PixmapDraw> &PaintRecorder::pixmapDraws() const
{
    return m_engine->draws;
}

void PaintRecorder::clear()
{
    m_engine->draws.clear();
}

int PaintRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        // Pixels to millimetres at 96 dpi, since 25.4 / 96 = 254 / 960, truncated: 800 px gives
        // 203200 / 960 = 211 mm.
        return m_size.width() * 254 / 960;
    case PdmHeightMM:
        return m_size.height() * 254 / 960;
    case PdmDepth:
        return 32;
    case PdmNumColors:
        return INT_MAX;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // With a pixel ratio of 1, the scaled ratio is just the scale factor.
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}
