#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QRectF>
#include <QSize>
#include <QTransform>
#include <QVector>

#include <memory>

// A paint device that draws nothing and keeps every pixmap drawn on it with
// the painter's transform and hints at that moment, so a test can read what
// a widget's paint event did.
class PaintRecorder : public QPaintDevice
{
public:
    struct PixmapDraw
    {
        QTransform transform;
        QRectF target;
        QSize pixmapSize;
        bool smooth = false;
    };

    explicit PaintRecorder(const QSize &size);
    ~PaintRecorder() override;

    QPaintEngine *paintEngine() const override;
    const QVector<PixmapDraw> &pixmapDraws() const;
    void clear();

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    QSize m_size;
    std::unique_ptr<Engine> m_engine;
};
