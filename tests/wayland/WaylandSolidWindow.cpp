#include "WaylandSolidWindow.h"

#include <QPainter>

WaylandSolidWindow::WaylandSolidWindow(const QString &title, const QColor &colour, const QSize &size)
    : m_colour(colour)
{
    setTitle(title);
    QRasterWindow::resize(size);
    show();
}

void WaylandSolidWindow::resize(const QSize &size)
{
    QRasterWindow::resize(size);
    update();
}

void WaylandSolidWindow::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(QRect(QPoint(0, 0), size()), m_colour);
}
