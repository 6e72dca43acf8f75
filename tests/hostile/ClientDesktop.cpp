/*
 * Keeps a separate X connection to the default display and selects structure notifications on the
 * root window, so that ping answers sent there reach it. Through that connection it lists a
 * process's windows, reads their geometry and fakes mouse clicks through XTest. ping() and
 * pollPing() share the outstanding flag, the serial and the send time, so callers alternate them:
 * ping() does nothing while a ping is out, and pollPing() clears the flag when the matching answer
 * arrives.
 */
#include "ClientDesktop.h"

#include "X11ClientWindows.h"

#include <QElapsedTimer>

#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

namespace {

// xcb replies and events are allocated with malloc and must be released with free, which Reply
// does.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

qint64 nowMs()
{
    // Started on the first call, so every time in this file is measured from the same point.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

ClientDesktop::ClientDesktop()
    : m_c(xcb_connect(nullptr, nullptr))
{
    // On a failed connection m_screen stays null, which isValid reports; click and windowsOf
    // dereference m_screen.
    if (xcb_connection_has_error(m_c))
        return;
    m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    // The client sends its ping answers to the root window, to whoever
    // selected structure notifications there.
    const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_c, m_screen->root, XCB_CW_EVENT_MASK, &mask);
    m_protocols = internAtom("WM_PROTOCOLS");
    m_ping = internAtom("_NET_WM_PING");
    xcb_flush(m_c);
}

ClientDesktop::~ClientDesktop()
{
    xcb_disconnect(m_c);
}

QRect ClientDesktop::screenRect() const
{
    return m_screen ? QRect(0, 0, m_screen->width_in_pixels, m_screen->height_in_pixels) : QRect();
}

xcb_atom_t ClientDesktop::internAtom(const char *name)
{
    // Waits for the server's reply; only_if_exists is 0, so a missing atom is created, and a
    // failed request gives XCB_ATOM_NONE.
    const Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, quint16(qstrlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QList<xcb_window_t> ClientDesktop::windowsOf(qint64 pid)
{
    return x11ClientWindows(m_c, m_screen->root, pid);
}

QRect ClientDesktop::geometry(xcb_window_t window)
{
    const Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr));
    if (!g)
        return QRect();
    // Without a window manager the top-level windows are children of the
    // root, so their position is already the screen position.
    return QRect(g->x, g->y, g->width, g->height);
}

void ClientDesktop::click(const QPoint &at)
{
    // The pointer is moved in root coordinates first, so the press and release of button 1 land at
    // that point.
    xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_screen->root, qint16(at.x()), qint16(at.y()),
                        0);
    xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_c);
}

void ClientDesktop::ping(xcb_window_t window)
{
    // While a ping is out, further calls do nothing, so the wait of the first one keeps growing
    // instead of being restarted.
    if (m_pingOut)
        return;
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = m_protocols;
    event.data.data32[0] = m_ping;
    // The answer carries the event back unchanged: the serial in the time
    // field tells it from an older one.
    event.data.data32[1] = ++m_pingSerial;
    event.data.data32[2] = window;
    xcb_send_event(m_c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(m_c);
    m_pingOut = true;
    m_pingSentMs = nowMs();
}

qint64 ClientDesktop::pollPing()
{
    while (xcb_generic_event_t *raw = xcb_poll_for_event(m_c)) {
        const Reply<xcb_generic_event_t> e(raw);
        // The high bit marks events sent with SendEvent, which the client's answer is; masking it
        // lets that answer match.
        if ((e->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
            continue;
        const auto *m = reinterpret_cast<const xcb_client_message_event_t *>(e.get());
        // An answer carrying an older serial is ignored and leaves the current ping out.
        if (m->type == m_protocols && m->data.data32[0] == m_ping && m->data.data32[1] == m_pingSerial && m_pingOut) {
            m_longestPingMs = qMax(m_longestPingMs, nowMs() - m_pingSentMs);
            m_pingOut = false;
        }
    }
    if (!m_pingOut)
        return 0;
    const qint64 waited = nowMs() - m_pingSentMs;
    // An unanswered ping still raises the longest wait: sent at 1000 ms and polled at 3600 ms, it
    // records 2600.
    m_longestPingMs = qMax(m_longestPingMs, waited);
    return waited;
}
