/*
 * Makes an X11 window through xcb on m_x's connection: created with a background pixel of the
 * colour so the server fills it with no drawing, named in both the UTF-8 and the legacy name
 * property, asked for no frame, and mapped. Each request is followed by sync, so the server has
 * handled it before the call returns. The constructor does nothing when m_x is invalid, and the
 * other methods return early when isValid() is false.
 */
#include "XSolidWindow.h"

#include "XcbReply.h"

#include <cstdlib>
#include <cstring>

XSolidWindow::XSolidWindow(const QString &title, const QColor &colour, const QSize &size)
{
    if (!m_x.isValid())
        return;
    xcb_connection_t *c = m_x.get();
    // The window id is taken on the client side before the window exists.
    m_window = xcb_generate_id(c);
    // A 24-bit true-colour screen: the pixel is 0xRRGGBB.
    const uint32_t values[] = {uint32_t(colour.rgb() & 0xFFFFFF)};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_x.screen()->root, 0, 0, uint16_t(size.width()),
                      uint16_t(size.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL, values);
    const QByteArray name = title.toUtf8();
    // Both name properties get the same UTF-8 bytes; the second uses the plain STRING type.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                        uint32_t(name.size()), name.constData());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(name.size()), name.constData());
    // Motif hints: decorations given (flag 2), none of them.
    const uint32_t noFrame[] = {2, 0, 0, 0, 0};
    const xcb_atom_t hints = atom("_MOTIF_WM_HINTS");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, hints, hints, 32, 5, noFrame);
    xcb_map_window(c, m_window);
    sync();
}

XSolidWindow::~XSolidWindow()
{
    if (!isValid())
        return;
    xcb_destroy_window(m_x.get(), m_window);
    sync();
}

void XSolidWindow::resize(const QSize &size)
{
    if (!isValid())
        return;
    const uint32_t values[] = {uint32_t(size.width()), uint32_t(size.height())};
    xcb_configure_window(m_x.get(), m_window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    sync();
}

void XSolidWindow::repaint()
{
    if (!isValid())
        return;
    // Width and height 0 clear to the window's edges, so the whole window is filled again with its
    // background pixel; the 0 before the window asks for no exposure events.
    xcb_clear_area(m_x.get(), 0, m_window, 0, 0, 0, 0);
    sync();
}

xcb_atom_t XSolidWindow::atom(const char *name)
{
    xcb_connection_t *c = m_x.get();
    const auto reply = xcbReply(xcb_intern_atom_reply, c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name));
    // XCB_ATOM_NONE when the server gave no reply.
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Returns once the server has handled everything sent.
void XSolidWindow::sync()
{
    xcb_connection_t *c = m_x.get();
    // The reply to GetInputFocus comes only after the server has handled every earlier request; it
    // is freed unread.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}
