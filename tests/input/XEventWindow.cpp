/*
 * Gives tests a real X window for watching input. The constructor opens a connection and creates a
 * full-screen override-redirect window that selects key, button, motion and structure events. It
 * then waits up to three seconds for MapNotify and focuses the window. collect turns known events
 * into short text lines until input goes quiet, and collectUntil repeats it until the expected
 * lines appear in order. reset moves the pointer back, refocuses the window and drains the events
 * this causes.
 */
#include "XEventWindow.h"

#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>

namespace {

// Releases an xcb reply, which the library allocates with malloc, when the holder leaves scope.
template <typename Reply>
struct Freed
{
    explicit Freed(Reply *r) : reply(r) {}
    ~Freed() { std::free(reply); }
    Reply *reply;
};

} // namespace

XEventWindow::XEventWindow()
{
    m_c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_c))
        return;
    m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    const xcb_window_t window = xcb_generate_id(m_c);
    const quint32 mask = XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
    // The values must follow the order of their mask bits: background pixel, override-redirect on,
    // then the event mask.
    const quint32 values[] = {m_screen->black_pixel, 1,
                              XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS
                                  | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION
                                  | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, m_screen->root, 0, 0, m_screen->width_in_pixels,
                      m_screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, mask,
                      values);
    xcb_map_window(m_c, window);
    xcb_flush(m_c);
    QElapsedTimer waited;
    waited.start();
    bool mapped = false;
    while (!mapped && waited.elapsed() < 3000) {
        xcb_generic_event_t *event = xcb_poll_for_event(m_c);
        if (!event) {
            QThread::msleep(10);
            continue;
        }
        // The top bit of response_type marks events sent by another client, so it is masked off.
        // Other events that arrive before the map notice are discarded.
        mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        std::free(event);
    }
    // If the window never maps, m_window is not set and reset never runs.
    if (!mapped)
        return;
    xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    m_window = window;
    reset();
}

XEventWindow::~XEventWindow()
{
    if (m_c)
        xcb_disconnect(m_c);
}

void XEventWindow::reset(const QPoint &root)
{
    xcb_warp_pointer(m_c, XCB_NONE, m_screen->root, 0, 0, 0, 0, qint16(root.x()), qint16(root.y()));
    xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
    // The focus query is a round trip, so the server has handled the warp and focus before collect
    // drains the events they cause.
    Freed<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    collect(100, 1000);
}

quint32 XEventWindow::keysymOf(quint8 keycode)
{
    Freed<xcb_get_keyboard_mapping_reply_t> map(
        xcb_get_keyboard_mapping_reply(m_c, xcb_get_keyboard_mapping(m_c, keycode, 1), nullptr));
    if (!map.reply || map.reply->keysyms_per_keycode == 0)
        return 0;
    // Only the keycode's first keysym is used, and 0 means no mapping.
    return xcb_get_keyboard_mapping_keysyms(map.reply)[0];
}

QString XEventWindow::describe(xcb_generic_event_t *event)
{
    switch (event->response_type & 0x7f) {
    case XCB_MOTION_NOTIFY: {
        auto *e = reinterpret_cast<xcb_motion_notify_event_t *>(event);
        return QStringLiteral("move %1,%2").arg(e->root_x).arg(e->root_y);
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        auto *e = reinterpret_cast<xcb_button_press_event_t *>(event);
        const bool press = (event->response_type & 0x7f) == XCB_BUTTON_PRESS;
        return QStringLiteral("%1 %2").arg(press ? "press" : "release").arg(e->detail);
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        auto *e = reinterpret_cast<xcb_key_press_event_t *>(event);
        const bool press = (event->response_type & 0x7f) == XCB_KEY_PRESS;
        // The keysym is printed in hex, so a press of keysym 0x61 reads "key+ 61".
        return QStringLiteral("key%1 %2").arg(press ? '+' : '-').arg(keysymOf(e->detail), 0, 16);
    }
    default:
        // Text-less events are dropped by collect and do not restart its quiet timer.
        return QString();
    }
}

QStringList XEventWindow::collect(int quietMs, int timeoutMs)
{
    QStringList out;
    QElapsedTimer total;
    total.start();
    QElapsedTimer quiet;
    quiet.start();
    xcb_flush(m_c);
    // Stops once quietMs pass with no described event, or once timeoutMs pass in total. For
    // example, collect(100, 1000) returns 100 ms after the last event, or at 1 s at the latest.
    while (quiet.elapsed() < quietMs && total.elapsed() < timeoutMs) {
        xcb_generic_event_t *event = xcb_poll_for_event(m_c);
        if (!event) {
            QThread::msleep(5);
            continue;
        }
        const QString text = describe(event);
        std::free(event);
        if (!text.isEmpty()) {
            out.append(text);
            quiet.restart();
        }
    }
    return out;
}

QStringList XEventWindow::collectUntil(const QStringList &expected, int timeoutMs)
{
    QStringList out;
    QElapsedTimer total;
    total.start();
    while (!containsInOrder(out, expected) && total.elapsed() < timeoutMs)
        out += collect(50, 200);
    // A final quiet wait catches events that come after the expected ones.
    out += collect(100, 500);
    return out;
}

bool containsInOrder(const QStringList &events, const QStringList &expected)
{
    // Greedy subsequence match: other events may come between the expected ones. [a, x, b]
    // contains [a, b], but [b, a] does not contain it, and an empty expected list always matches.
    int next = 0;
    for (const QString &e : events) {
        if (next < expected.size() && e == expected.at(next))
            ++next;
    }
    return next == expected.size();
}
