/*
 * Creates, closes and destroys test windows over its own XcbConnection, and writes window-manager
 * properties onto them and onto the root. Every change ends with sync(), so when a call returns
 * the server has applied it and another client reading the properties sees them.
 */
#include "XWindowFixture.h"

#include "XcbReply.h"

#include <cstring>

xcb_atom_t XWindowFixture::atom(const char *name)
{
    xcb_connection_t *c = m_x.get();
    const auto reply = xcbReply(xcb_intern_atom_reply, c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name));
    // XCB_ATOM_NONE when the intern request fails.
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t XWindowFixture::create(const Window &wanted)
{
    xcb_connection_t *c = m_x.get();
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {wanted.overrideRedirect ? 1u : 0u};
    // Every window is a 200 by 100 child of the root at 10,10; only override-redirect is set at
    // creation.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, m_x.screen()->root, 10, 10, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
    auto put = [&](xcb_atom_t property, xcb_atom_t type, int format, const void *data, size_t items) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, uint8_t(format), uint32_t(items), data);
    };
    if (!wanted.title.isEmpty())
        put(atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, wanted.title.constData(), size_t(wanted.title.size()));
    // WM_CLASS holds instance then class, each nul-terminated: "App" becomes "app\0App\0".
    const QByteArray wmClass = wanted.wmClass.toLower() + '\0' + wanted.wmClass + '\0';
    put(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, wmClass.constData(), size_t(wmClass.size()));
    if (!wanted.type.isEmpty()) {
        const xcb_atom_t type = atom(wanted.type.constData());
        put(atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, &type, 1);
    }
    if (wanted.transientFor)
        put(XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, &wanted.transientFor, 1);
    if (wanted.skipTaskbar) {
        const xcb_atom_t state = atom("_NET_WM_STATE_SKIP_TASKBAR");
        put(atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, &state, 1);
    }
    if (wanted.iconic) {
        // WM_STATE's two words: 3, IconicState, and 0 for no icon window.
        const quint32 state[] = {3, 0};
        put(atom("WM_STATE"), atom("WM_STATE"), 32, state, 2);
    }
    if (!wanted.icon.isEmpty())
        put(atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32, wanted.icon.constData(), size_t(wanted.icon.size()));
    if (wanted.mapped)
        xcb_map_window(c, window);
    sync();
    return window;
}

void XWindowFixture::destroy(xcb_window_t window)
{
    xcb_destroy_window(m_x.get(), window);
    sync();
}

void XWindowFixture::requestClose(xcb_window_t window)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // An empty event mask sends the message to the client that created the window, which is how a
    // manager delivers WM_DELETE_WINDOW.
    xcb_send_event(m_x.get(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    sync();
}

void XWindowFixture::publishStacking(const QVector<xcb_window_t> &bottomFirst)
{
    // Replaces the whole list on the root window each time.
    xcb_change_property(m_x.get(), XCB_PROP_MODE_REPLACE, m_x.screen()->root, atom("_NET_CLIENT_LIST_STACKING"),
                        XCB_ATOM_WINDOW, 32, uint32_t(bottomFirst.size()), bottomFirst.constData());
    sync();
}

void XWindowFixture::sync()
{
    xcb_connection_t *c = m_x.get();
    // A GetInputFocus round trip: its reply comes only after every earlier request has been
    // handled; the reply itself is discarded.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}
