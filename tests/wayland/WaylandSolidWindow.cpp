#include "WaylandSolidWindow.h"

#include <QPainter>

WaylandSolidWindow::WaylandSolidWindow(const QString &title, const QColor &colour, const QSize &size)
    : m_colour(colour)
{
    setTitle(title);
    holdSize(size);
    show();
}

void WaylandSolidWindow::resize(const QSize &size)
{
    holdSize(size);
    update();
}

// mutter puts in every configure of a floating window the size it last saw
// committed (a focus change sends one, the portal's picker closing too),
// and Qt gives the window the size of each configure it applies. One sent
// before mutter saw a resize and applied after it puts the window back at
// its old size for good. Qt bounds any size it applies by the window's
// smallest and largest (which the toplevel passes on to mutter too), so
// with both at the size asked for such a configure changes nothing.
void WaylandSolidWindow::holdSize(const QSize &size)
{
    // Widened to take both sizes first, so the bounds never cross.
    setMinimumSize(minimumSize().boundedTo(size));
    setMaximumSize(maximumSize().expandedTo(size));
    QRasterWindow::resize(size);
    setMinimumSize(size);
    setMaximumSize(size);
}

void WaylandSolidWindow::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(QRect(QPoint(0, 0), size()), m_colour);
}
