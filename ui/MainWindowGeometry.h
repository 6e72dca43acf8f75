#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the main window, its popup menus and the application-window panel
// go, for a given primary screen.
struct MainWindowGeometry
{
    // 1.0 up to a larger side of 960 pixels, larger side / 1920 above.
    static float scaleFor(const QSize &screen);
    static QSize windowSize(float scale);
    static int panelWidth(float scale);
    // Centres the visible main panel, the window minus its right panelWidth.
    static QPoint centredPosition(const QRect &screen, const QSize &window, int panelWidth);
    // A menu hanging centred under its button, 12 scaled pixels below it, in
    // the button's coordinates.
    static QPoint menuPosition(const QSize &button, int menuWidth, float scale);
    // The application-window panel, lower when the extended-display row shows.
    static QPoint appPanelPosition(float scale, bool extendedRowShown);
    // The pixel size of a form font of nominal size n.
    static int fontPixels(float scale, int n) { return int(scale * n); }
    // The slim scroll bars' width: 6 pixels, enlarged with a scale above 1.
    static int scrollBarWidth(float scale) { return scale > 1.0f ? int(scale * 6) : 6; }
};
