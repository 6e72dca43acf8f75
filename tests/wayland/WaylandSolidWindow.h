#pragma once

#include "SolidWindow.h"

#include <QRasterWindow>

// A native Wayland window (Qt's wayland platform) of one colour. It keeps
// the size it was given: its smallest and largest size are that size.
class WaylandSolidWindow : public QRasterWindow, public SolidWindow
{
public:
    WaylandSolidWindow(const QString &title, const QColor &colour, const QSize &size);

    void resize(const QSize &size) override;
    void repaint() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void holdSize(const QSize &size);

    QColor m_colour;
};
