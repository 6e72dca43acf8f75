#pragma once

#include <QImage>
#include <QList>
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
    // Every row that shows, top down (one a monitor); a chosen one is
    // grey and not among them.
    QList<QPoint> rows;
    // Share turns from pale to full blue once a row is chosen.
    bool shareEnabled = false;
};

std::optional<ShareDialog> findShareDialog(const QImage &screen);

// The portal's remote desktop dialog (GNOME 43: the same header bar, title
// "Remote desktop", the monitor row already chosen and Share enabled from
// the start, and below it a row "Allow remote interaction" whose switch is
// off at first: Share with the switch off starts a screen cast alone,
// without input devices).
struct RemoteDesktopDialog
{
    QRect frame;
    QPoint cancel;
    QPoint share;
    // The switch's middle, and whether it is on (blue).
    QPoint interaction;
    bool interactionOn = false;
};

std::optional<RemoteDesktopDialog> findRemoteDesktopDialog(const QImage &screen);
