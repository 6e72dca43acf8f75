/*
 * Implements the tests' X client on its own XcbConnection. One graphics context made in the
 * constructor serves every fill, with its foreground changed per call. Windows are
 * override-redirect, so no window manager moves or decorates them. Every drawing call ends in
 * sync, so the server has applied it before a grabber reads the screen. pixelAt reads a pixel back
 * out of a BGRA frame.
 */
#include "XPainter.h"

#include "XcbReply.h"

XPainter::XPainter()
{
    if (!isValid())
        return;
    m_gc = xcb_generate_id(m_connection.get());
    // X takes the values in mask bit order: foreground first, then the subwindow mode.
    const uint32_t values[] = {0, XCB_SUBWINDOW_MODE_CLIP_BY_CHILDREN};
    xcb_create_gc(m_connection.get(), m_gc, root(), XCB_GC_FOREGROUND | XCB_GC_SUBWINDOW_MODE, values);
}

XPainter::~XPainter()
{
    if (isValid())
        xcb_free_gc(m_connection.get(), m_gc);
}

void XPainter::fill(const QRect &rect, quint32 colour)
{
    fillDrawable(root(), rect, colour);
}

void XPainter::fillDrawable(xcb_drawable_t drawable, const QRect &rect, quint32 colour)
{
    xcb_connection_t *c = m_connection.get();
    // The shared context keeps the colour of the last fill, so each fill sets its own.
    xcb_change_gc(c, m_gc, XCB_GC_FOREGROUND, &colour);
    // X coordinates are 16-bit, so the QRect is narrowed to that width.
    const xcb_rectangle_t r{qint16(rect.x()), qint16(rect.y()), quint16(rect.width()), quint16(rect.height())};
    xcb_poly_fill_rectangle(c, drawable, m_gc, 1, &r);
    sync();
}

xcb_window_t XPainter::createWindow(const QRect &rect, quint32 colour)
{
    xcb_connection_t *c = m_connection.get();
    const xcb_window_t window = xcb_generate_id(c);
    // Background pixel and then override-redirect, again in mask bit order.
    const uint32_t values[] = {colour, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root(), rect.x(), rect.y(), rect.width(), rect.height(), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, m_connection.screen()->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);
    sync();
    return window;
}

void XPainter::fillWindow(xcb_window_t window, const QRect &rect, quint32 colour)
{
    fillDrawable(window, rect, colour);
}

void XPainter::destroyWindow(xcb_window_t window)
{
    xcb_destroy_window(m_connection.get(), window);
    sync();
}

void XPainter::warpPointer(const QPoint &to)
{
    xcb_warp_pointer(m_connection.get(), XCB_NONE, root(), 0, 0, 0, 0, qint16(to.x()), qint16(to.y()));
    sync();
}

void XPainter::setSquareCursor(int side, const QPoint &hotspot, quint32 colour)
{
    xcb_connection_t *c = m_connection.get();
    const xcb_pixmap_t bits = xcb_generate_id(c);
    // A depth-1 pixmap filled with 1 serves as both source and mask, so every cursor pixel is
    // drawn in the foreground colour.
    xcb_create_pixmap(c, 1, bits, root(), side, side);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t one = 1;
    xcb_create_gc(c, gc, bits, XCB_GC_FOREGROUND, &one);
    const xcb_rectangle_t all{0, 0, quint16(side), quint16(side)};
    xcb_poly_fill_rectangle(c, bits, gc, 1, &all);
    const xcb_cursor_t cursor = xcb_generate_id(c);
    // Widens an 8-bit channel to X's 16-bit range: 0xFF times 257 is 0xFFFF, and 0x80 becomes
    // 0x8080.
    const auto channel = [colour](int shift) { return quint16(((colour >> shift) & 0xFF) * 257); };
    xcb_create_cursor(c, cursor, bits, bits, channel(16), channel(8), channel(0), 0, 0, 0, quint16(hotspot.x()),
                      quint16(hotspot.y()));
    const uint32_t value = cursor;
    xcb_change_window_attributes(c, root(), XCB_CW_CURSOR, &value);
    // The root window keeps the cursor it was given, so the local ids can be freed at once.
    xcb_free_cursor(c, cursor);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, bits);
    sync();
}

void XPainter::sync()
{
    xcb_connection_t *c = m_connection.get();
    // The reply can arrive only after the server has processed every earlier request, which makes
    // this a full round trip.
    xcbReply(xcb_get_input_focus_reply, c, xcb_get_input_focus(c));
}

quint32 pixelAt(const unsigned char *frame, int width, const QPoint &p)
{
    // Four bytes per pixel with rows of width pixels; at width 1920, point (1919, 1079) sits at
    // (1079*1920+1919)*4 = 8294396, the last pixel of an 8294400-byte frame. size_t keeps the
    // product from overflowing int.
    const unsigned char *px = frame + (size_t(p.y()) * size_t(width) + size_t(p.x())) * 4;
    // Bytes arrive as B, G, R, A and are rebuilt as 0xAARRGGBB.
    return quint32(px[3]) << 24 | quint32(px[2]) << 16 | quint32(px[1]) << 8 | px[0];
}
