/*
 * Finds and handles the user's top-level windows on the X display through EWMH and ICCCM
 * properties. Atom names are interned once and cached, and cardinals and text read properties of a
 * known type. stackingTopmostFirst gives the candidates, and isApplicationWindow drops transients,
 * override-redirect windows, unmapped windows that are not iconic, excluded classes and types, and
 * windows that skip the taskbar. The other methods raise a window or read its title and the icon
 * nearest a wanted size.
 */
#include "DesktopWindows.h"

#include "XcbReply.h"

#include <algorithm>

namespace {

// Icons are copied whole; no sane icon set comes near this many items.
constexpr quint32 MaxIconItems = 4u << 20;

// WM_STATE's states; a minimised window is unmapped but still the user's.
constexpr quint32 IconicState = 3;

// WM_CLASS class names whose windows never count as application windows.
const char *const ExcludedClasses[] = {"Shell_TrayWnd", "Progman", "ApplicationFrameWindow",
                                       "Windows.UI.Core.CoreWindow", "Chrome_WidgetWin_1"};

// Window types of desktops, panels, menus, popups and the like, none of them an application
// window.
const char *const ExcludedTypes[] = {
    "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DOCK",         "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU",    "_NET_WM_WINDOW_TYPE_UTILITY",      "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",  "_NET_WM_WINDOW_TYPE_COMBO",      "_NET_WM_WINDOW_TYPE_DND"};

} // namespace

DesktopWindows::DesktopWindows() = default;

// A failed intern is cached as XCB_ATOM_NONE too, so each name goes to the server at most once per
// object.
xcb_atom_t DesktopWindows::atom(const char *name)
{
    const QByteArray key(name);
    const auto found = m_atoms.constFind(key);
    if (found != m_atoms.constEnd())
        return *found;
    xcb_connection_t *c = m_x.get();
    const auto reply = xcbReply(xcb_intern_atom_reply, c, xcb_intern_atom(c, 0, uint16_t(key.size()), name));
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    m_atoms.insert(key, value);
    return value;
}

// maxItems counts 32-bit units, and a longer value is cut there. A missing property, a format
// other than 32 or any type but the one asked for gives an empty vector.
QVector<quint32> DesktopWindows::cardinals(WindowHandle window, xcb_atom_t property, xcb_atom_t type,
                                           quint32 maxItems)
{
    xcb_connection_t *c = m_x.get();
    const auto reply
        = xcbReply(xcb_get_property_reply, c, xcb_get_property(c, 0, window, property, type, 0, maxItems));
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    // The value's length is in bytes, four to an item.
    const int items = xcb_get_property_value_length(reply.get()) / 4;
    const auto *values = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    return QVector<quint32>(values, values + items);
}

QByteArray DesktopWindows::text(WindowHandle window, xcb_atom_t property, xcb_atom_t type)
{
    xcb_connection_t *c = m_x.get();
    // At most 1024 units of 32 bits (4096 bytes) are read; the rest is dropped.
    const auto reply = xcbReply(xcb_get_property_reply, c, xcb_get_property(c, 0, window, property, type, 0, 1024));
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

QVector<WindowHandle> DesktopWindows::stackingTopmostFirst()
{
    const WindowHandle root = m_x.screen()->root;
    QVector<WindowHandle> windows
        = cardinals(root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 1u << 16);
    // Without _NET_CLIENT_LIST_STACKING the root's children stand in, which the server also lists
    // bottom-most first.
    if (windows.isEmpty()) {
        xcb_connection_t *c = m_x.get();
        const auto tree = xcbReply(xcb_query_tree_reply, c, xcb_query_tree(c, root));
        if (tree) {
            const xcb_window_t *children = xcb_query_tree_children(tree.get());
            windows = QVector<WindowHandle>(children, children + xcb_query_tree_children_length(tree.get()));
        }
    }
    // Both lists run bottom to top, so reversing them puts the topmost first.
    std::reverse(windows.begin(), windows.end());
    return windows;
}

bool DesktopWindows::isApplicationWindow(WindowHandle window)
{
    xcb_connection_t *c = m_x.get();
    // A window transient for another, such as a dialog, is left to its owner.
    if (!cardinals(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1).isEmpty())
        return false;
    const auto attributes
        = xcbReply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, window));
    if (!attributes || attributes->override_redirect)
        return false;
    const xcb_atom_t wmState = atom("WM_STATE");
    const QVector<quint32> state = cardinals(window, wmState, wmState, 1);
    // Viewable windows count; unmapped ones only when WM_STATE says iconic.
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE && !(!state.isEmpty() && state.first() == IconicState))
        return false;
    const QByteArray wmClass = text(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    // WM_CLASS holds the instance, then the class, each ended by a NUL: "xterm\0XTerm\0" gives
    // "XTerm". A value without a NUL is taken whole.
    const QByteArray className = wmClass.mid(wmClass.indexOf('\0') + 1).split('\0').value(0);
    for (const char *excluded : ExcludedClasses) {
        if (className == excluded)
            return false;
    }
    for (const quint32 type : cardinals(window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32)) {
        for (const char *excluded : ExcludedTypes) {
            if (type == atom(excluded))
                return false;
        }
    }
    return !cardinals(window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32).contains(atom("_NET_WM_STATE_SKIP_TASKBAR"));
}

QVector<WindowHandle> DesktopWindows::applicationWindows(WindowHandle own)
{
    QVector<WindowHandle> listed;
    if (!isValid())
        return listed;
    for (const WindowHandle window : stackingTopmostFirst()) {
        // The own window and any repeat in the list are skipped; contains makes this quadratic in
        // the window count.
        if (window != own && !listed.contains(window) && isApplicationWindow(window))
            listed.append(window);
    }
    return listed;
}

bool DesktopWindows::isWindow(WindowHandle window)
{
    // Window 0 is None, which is never a window.
    if (!isValid() || window == 0)
        return false;
    xcb_connection_t *c = m_x.get();
    return bool(xcbReply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, window)));
}

bool DesktopWindows::bringToFront(WindowHandle window)
{
    if (!isWindow(window))
        return false;
    xcb_connection_t *c = m_x.get();
    xcb_client_message_event_t activate = {};
    activate.response_type = XCB_CLIENT_MESSAGE;
    activate.format = 32;
    activate.window = window;
    activate.type = atom("_NET_ACTIVE_WINDOW");
    activate.data.data32[0] = 2; // from a pager: the user asked for it
    activate.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root with the substructure masks, as EWMH asks of messages to the window
    // manager; the map and raise below are also asked for directly, which a window manager may
    // redirect.
    xcb_send_event(c, 0, m_x.screen()->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&activate));
    xcb_map_window(c, window);
    const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, above);
    xcb_flush(c);
    return true;
}

QString DesktopWindows::title(WindowHandle window, int maxCharacters)
{
    if (!isValid())
        return QString();
    // The UTF-8 _NET_WM_NAME comes first; WM_NAME, read as Latin-1, only when it is empty.
    QString name = QString::fromUtf8(text(window, atom("_NET_WM_NAME"), atom("UTF8_STRING")));
    if (name.isEmpty())
        name = QString::fromLatin1(text(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
    if (name.size() > maxCharacters) {
        int cut = maxCharacters;
        // A cut between a surrogate pair's halves would leave a lone high surrogate, so the cut
        // moves one back: a limit of 5 with a pair at 4 and 5 keeps 4 characters.
        if (cut > 0 && name.at(cut - 1).isHighSurrogate())
            --cut;
        name.truncate(cut);
    }
    return name;
}

WindowIcon DesktopWindows::icon(WindowHandle window, int side)
{
    if (!isValid())
        return WindowIcon();
    // MaxIconItems bounds the read, so a huge property cannot be copied whole.
    const QVector<quint32> data = cardinals(window, atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, MaxIconItems);
    return pickIcon(data.constData(), size_t(data.size()), side);
}

WindowIcon DesktopWindows::pickIcon(const quint32 *data, size_t count, int side)
{
    const quint32 *best = nullptr;
    quint32 bestWidth = 0;
    quint32 bestHeight = 0;
    // _NET_WM_ICON is a run of entries: width, height, then width × height pixels. at < count
    // keeps the unsigned count - at from wrapping.
    for (size_t at = 0; count - at >= 2 && at < count;) {
        const quint32 width = data[at];
        const quint32 height = data[at + 1];
        const quint64 pixels = quint64(width) * height;
        // A zero side, or an entry longer than what remains, ends the walk; the best entry found
        // before it still counts.
        if (width == 0 || height == 0 || pixels > count - at - 2)
            break;
        const quint32 bestSide = std::max(bestWidth, bestHeight);
        const quint32 thisSide = std::max(width, height);
        // While the best is smaller than side, any larger entry wins; once it reaches side, a
        // smaller one that still reaches side wins. Side 32 over entries 16, 48, 32, 128: 16, then
        // 48, then 32; 128 loses, so 32 is picked. Among equal sides the first stays.
        const bool better = !best || (bestSide < quint32(side) ? thisSide > bestSide
                                                              : thisSide >= quint32(side) && thisSide < bestSide);
        if (better) {
            best = data + at + 2;
            bestWidth = width;
            bestHeight = height;
        }
        at += 2 + size_t(pixels);
    }
    if (!best)
        return WindowIcon();
    // The chosen pixels are copied, so the icon outlives the property data.
    return {int(bestWidth), int(bestHeight), QVector<quint32>(best, best + size_t(bestWidth) * bestHeight)};
}
