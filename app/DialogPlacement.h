#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a dialog opens: over the window it belongs to, wherever the user
// has moved that window, rather than at the screen's centre.
struct DialogPlacement
{
    // The top-left corner that centres a dialog of the given size on over,
    // moved the least so that it stays within screen (where it fits).
    static QPoint centredOver(const QSize &dialog, const QRect &over, const QRect &screen);
    // Moves dialog onto the centre of anchor (a visible widget: the part of
    // the window the user sees), on anchor's screen; onto the primary
    // screen's centre when anchor is null or not shown.
    static void centreOver(QWidget *dialog, const QWidget *anchor);
};
