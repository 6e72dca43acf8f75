#include "X11Windows.h"

#include <cstdlib>
#include <cstring>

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
    QList<xcb_window_t> out;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_screen->root), nullptr);
    if (!tree)
        return out;
    const xcb_atom_t pidAtom = internAtom("_NET_WM_PID");
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        // Popup menus are override-redirect; the client shows and hides two
        // while it starts, which would pass for its window.
        xcb_get_window_attributes_reply_t *a
            = xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, children[i]), nullptr);
        const bool managed = a && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect;
        std::free(a);
        if (!managed)
            continue;
        xcb_get_property_reply_t *p = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        if (p && xcb_get_property_value_length(p) == 4
            && *static_cast<const quint32 *>(xcb_get_property_value(p)) == quint32(pid))
            out.append(children[i]);
        std::free(p);
    }
    std::free(tree);
    return out;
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
    return parts.size() >= 2 ? parts.at(1) : QByteArray();
}

xcb_atom_t X11Windows::internAtom(const char *name)
{
    xcb_intern_atom_reply_t *r
        = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, quint16(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}
