/*
 * Computes where a dialog opens. It is centred on an anchor widget's on-screen rectangle and
 * pushed inside that screen's area, or centred on the primary screen when there is no visible
 * anchor.
 */
#include "DialogPlacement.h"

#include "PrimaryScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QPoint DialogPlacement::centredOver(const QSize &dialog, const QRect &over, const QRect &screen)
{
    QRect placed(QPoint(), dialog);
    placed.moveCenter(over.center());
    // With no screen geometry there is nothing to clamp to, so the plain centred position is
    // returned.
    if (screen.isEmpty())
        return placed.topLeft();
    // Right and bottom first, so that a dialog larger than the screen keeps
    // its top-left corner (its title and close button) on it.
    placed.moveRight(std::min(placed.right(), screen.right()));
    placed.moveBottom(std::min(placed.bottom(), screen.bottom()));
    placed.moveLeft(std::max(placed.left(), screen.left()));
    placed.moveTop(std::max(placed.top(), screen.top()));
    return placed.topLeft();
}

void DialogPlacement::centreOver(QWidget *dialog, const QWidget *anchor)
{
    // Hidden anchors and anchors in a minimised window fall back to the primary screen. Otherwise
    // the screen under the anchor's centre bounds the dialog, or the primary one when no screen is
    // there.
    if (anchor && anchor->isVisible() && !anchor->window()->isMinimized()) {
        const QRect over(anchor->mapToGlobal(QPoint()), anchor->size());
        const QScreen *screen = QGuiApplication::screenAt(over.center());
        const QRect area = screen ? screen->availableGeometry() : primaryScreenGeometry();
        dialog->move(centredOver(dialog->size(), over, area));
        return;
    }
    const QRect screen = primaryScreenGeometry();
    dialog->move(centredOver(dialog->size(), screen, screen));
}
