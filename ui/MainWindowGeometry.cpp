/*
 * Pure functions that scale the main window's layout numbers by a factor taken from the screen's
 * larger side; 1920 is the side at which the factor is 1.
 */
#include "MainWindowGeometry.h"

#include <algorithm>

float MainWindowGeometry::scaleFor(const QSize &screen)
{
    const int side = std::max(screen.width(), screen.height());
    // Examples: a 2560x1440 screen gives 2560 / 1920 ≈ 1.333, and a 960x540 screen keeps 1.0.
    return side > 960 ? float(side / 1920.0f) : 1.0f;
}

QSize MainWindowGeometry::windowSize(float scale)
{
    return QSize(int(950 * scale), int(574 * scale));
}

int MainWindowGeometry::panelWidth(float scale)
{
    return int(350 * scale);
}

QPoint MainWindowGeometry::centredPosition(const QRect &screen, const QSize &window, int panelWidth)
{
    // Example at scale 1 on a 1920x1080 screen, with a 950x574 window and a 350 panel: x = (1920 -
    // 950 + 350) / 2 = 660, y = (1080 - 574) / 2 = 253. The position is relative to the screen's
    // own origin, since screen.x() and screen.y() are not used.
    return QPoint((screen.width() - window.width() + panelWidth) / 2, (screen.height() - window.height()) / 2);
}

QPoint MainWindowGeometry::menuPosition(const QSize &button, int menuWidth, float scale)
{
    return QPoint(button.width() / 2 - menuWidth / 2, int(float(button.height()) + 12 * scale));
}

QPoint MainWindowGeometry::appPanelPosition(float scale, bool extendedRowShown)
{
    return QPoint(int(550 * scale), int((extendedRowShown ? 274 : 250) * scale));
}
