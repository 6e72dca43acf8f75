/*
 * Opens one XCB connection for the object's lifetime and keeps the first screen only if it
 * connected, then lists a process's windows under that screen's root and reads a window's WM_CLASS
 * class text.
 */
#include "X11Windows.h"

#include "X11ClientWindows.h"

#include <cstdlib>

X11Windows::X11Windows()
    : m_c(xcb_connect(nullptr, nullptr))
{
    if (!xcb_connection_has_error(m_c))
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
}

X11Windows::~X11Windows()
{
    xcb_disconnect(m_c);
}

QList<xcb_window_t> X11Windows::ofProcess(qint64 pid)
{
    return x11ClientWindows(m_c, m_screen->root, pid);
}

QByteArray X11Windows::wmClass(xcb_window_t window)
{
    xcb_get_property_reply_t *p = xcb_get_property_reply(
        m_c, xcb_get_property(m_c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
    QByteArray value;
    if (p)
        value = QByteArray(static_cast<const char *>(xcb_get_property_value(p)), xcb_get_property_value_length(p));
    std::free(p);
    // "instance\0class\0"
    const QList<QByteArray> parts = value.split('\0');
    // Splitting "a\0b\0" gives a, b and an empty tail, so the class sits at index 1; a missing or
    // one-part value yields an empty result.
    return parts.size() >= 2 ? parts.at(1) : QByteArray();
}
