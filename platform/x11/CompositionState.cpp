/*
 * Asks the X server whether the compositing selection of the default screen has an owner, on a
 * connection of its own that lasts only for the call. No display, or a failed request, gives
 * nullopt.
 */
#include "CompositionState.h"

#include "XcbConnection.h"
#include "XcbReply.h"

std::optional<bool> CompositionState::isCompositing()
{
    const XcbConnection x;
    if (!x.isValid() || !x.screen())
        return std::nullopt;
    xcb_connection_t *c = x.get();
    const QByteArray name = selectionName(x);
    // Only a compositor that ran once on this server has made the name.
    const auto atom
        = xcbReply(xcb_intern_atom_reply, c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()));
    if (!atom)
        return std::nullopt;
    if (atom->atom == XCB_NONE)
        return false;
    const auto owner = xcbReply(xcb_get_selection_owner_reply, c, xcb_get_selection_owner(c, atom->atom));
    if (!owner)
        return std::nullopt;
    return owner->owner != XCB_NONE;
}

QByteArray CompositionState::selectionName(const XcbConnection &x)
{
    int screenNumber = 0;
    // Counts the roots before the default screen's root; the second root gives "_NET_WM_CM_S1". A
    // root never found leaves the count at the number of screens.
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x.get())); it.rem; xcb_screen_next(&it)) {
        if (it.data->root == x.screen()->root)
            break;
        ++screenNumber;
    }
    return "_NET_WM_CM_S" + QByteArray::number(screenNumber);
}
