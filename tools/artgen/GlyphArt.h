#pragma once

#include <QImage>

// Buttons and small icons; each comes in a resting and an active state.
class GlyphArt
{
public:
    enum class ToolbarKey { Collapse, Home, Back };

    static QImage closeButton(bool hover);
    static QImage menuButton(bool hover);
    static QImage helpButton(bool hover);
    static QImage arrowButton(bool up, bool hover);
    static QImage radio(bool selected);
    static QImage screenIcon(bool focused);
    static QImage appIcon(bool focused);
    static QImage minimiseButton(bool pressed, int side);
    static QImage sizeButton(bool enterFullScreen);
    static QImage sideTab();
    static QImage toolbarButton(ToolbarKey key, bool pressed);
};
