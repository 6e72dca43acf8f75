#pragma once

#include "XcbConnection.h"

#include <QPoint>
#include <QRect>
#include <QtGlobal>

// The tests' own X client: paints known colours onto the root window, makes
// windows, moves the pointer and sets a pointer of known shape.
class XPainter
{
public:
    XPainter();
    ~XPainter();

    bool isValid() const { return m_connection.isValid(); }
    xcb_window_t root() const { return m_connection.screen()->root; }

    // colour: 0xRRGGBB.
    void fill(const QRect &rect, quint32 colour);
    // A mapped, undecorated window at rect (root coordinates) filled with colour.
    xcb_window_t createWindow(const QRect &rect, quint32 colour);
    void fillWindow(xcb_window_t window, const QRect &rect, quint32 colour);
    void destroyWindow(xcb_window_t window);
    void warpPointer(const QPoint &to);
    // The root window's pointer becomes an opaque square of one colour.
    void setSquareCursor(int side, const QPoint &hotspot, quint32 colour);
    // Returns once the server has done everything sent so far.
    void sync();

private:
    void fillDrawable(xcb_drawable_t drawable, const QRect &rect, quint32 colour);

    XcbConnection m_connection;
    xcb_gcontext_t m_gc = 0;
};

// The pixel at p of a BGRA frame of the given width, as 0xAARRGGBB.
quint32 pixelAt(const unsigned char *frame, int width, const QPoint &p);
