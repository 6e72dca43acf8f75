/*
 * Filters the root window's children, in the order the tree query returns them, down to viewable,
 * non-override-redirect windows whose _NET_WM_PID equals pid. Each xcb reply is held in a
 * unique_ptr that releases it with free().
 */
#include "X11ClientWindows.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

} // namespace

QList<xcb_window_t> x11ClientWindows(xcb_connection_t *c, xcb_window_t root, qint64 pid)
{
    QList<xcb_window_t> out;
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return out;
    static const char name[] = "_NET_WM_PID";
    const Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr));
    // A failed tree or atom query gives an empty list rather than an error.
    if (!atom)
        return out;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
        // A window whose attributes cannot be read is skipped.
        if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE || a->override_redirect)
            continue;
        const Reply<xcb_get_property_reply_t> p(xcb_get_property_reply(
            c, xcb_get_property(c, 0, children[i], atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        // Only a one-item, four-byte value is compared, against pid cut to 32 bits.
        if (p && xcb_get_property_value_length(p.get()) == 4
            && *static_cast<const quint32 *>(xcb_get_property_value(p.get())) == quint32(pid))
            out.append(children[i]);
    }
    return out;
}
