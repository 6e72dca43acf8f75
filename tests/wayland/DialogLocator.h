#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <optional>

// Finds the portal's screen share dialog (GNOME 43: a light dialog in the
// middle of the screen, Cancel and a blue Share in its header bar, one white
// row per monitor) in a picture of the screen, and where to click.
struct ShareDialog
{
    QRect frame;
    QPoint cancel;
    QPoint share;
    QPoint firstRow; // null when no row shows
    // Share turns from pale to full blue once a row is chosen.
    bool shareEnabled = false;
};

std::optional<ShareDialog> findShareDialog(const QImage &screen);
