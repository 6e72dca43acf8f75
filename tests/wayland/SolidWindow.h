#pragma once

#include <QColor>
#include <QSize>

// A top-level window of one colour and no decoration, for the desktop's
// window picker to list by its title: a native Wayland one or an X11 one
// through Xwayland.
class SolidWindow
{
public:
    virtual ~SolidWindow() = default;
    // Sets the window's own size; the window is shown at once.
    virtual void resize(const QSize &size) = 0;
    // Paints it all again: the compositor then sends a new picture.
    virtual void repaint() = 0;
};
