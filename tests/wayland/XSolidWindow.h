#pragma once

#include "SolidWindow.h"
#include "XcbConnection.h"

#include <QString>

// An X11 window of one colour (its background, which the X server paints)
// that asks the window manager for no frame, on the display of $DISPLAY
// (Xwayland on a Wayland session).
class XSolidWindow : public SolidWindow
{
public:
    XSolidWindow(const QString &title, const QColor &colour, const QSize &size);
    ~XSolidWindow() override;
    XSolidWindow(const XSolidWindow &) = delete;
    XSolidWindow &operator=(const XSolidWindow &) = delete;

    bool isValid() const { return m_x.isValid() && m_window != 0; }
    void resize(const QSize &size) override;
    void repaint() override;

private:
    xcb_atom_t atom(const char *name);
    void sync();

    XcbConnection m_x;
    xcb_window_t m_window = 0;
};
