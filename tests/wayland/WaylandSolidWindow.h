#pragma once

#include "SolidWindow.h"

#include <QRasterWindow>

// A native Wayland window (Qt's wayland platform) of one colour.
class WaylandSolidWindow : public QRasterWindow, public SolidWindow
{
public:
    WaylandSolidWindow(const QString &title, const QColor &colour, const QSize &size);

    void resize(const QSize &size) override;
    void repaint() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
};
