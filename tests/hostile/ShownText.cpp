/*
 * Opens its own X connection and a 1x1 input-only window that is never mapped and serves as the
 * requestor for selection conversions. selectAll() fakes Ctrl+A through XTest, using keycodes
 * looked up in the server's keymap. primarySelection() asks the PRIMARY owner to convert to
 * UTF8_STRING onto a property of that window and polls for the SelectionNotify. redPixels() reads
 * a window's image and counts its strongly red pixels. Call selectAll before primarySelection,
 * since the selection exists only once the client has acted on the keys.
 */
#include "ShownText.h"

#include <QElapsedTimer>
#include <QThread>

#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Lets the client take each step of a gesture before the next.
void pause() { QThread::msleep(60); }

} // namespace

ShownText::ShownText()
    : m_c(xcb_connect(nullptr, nullptr))
{
    // With a failed connection m_window stays XCB_WINDOW_NONE, which isValid reports.
    if (xcb_connection_has_error(m_c))
        return;
    m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    m_window = xcb_generate_id(m_c);
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_flush(m_c);
}

ShownText::~ShownText()
{
    xcb_disconnect(m_c);
}

xcb_atom_t ShownText::internAtom(const char *name)
{
    const Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, quint16(qstrlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_keycode_t ShownText::keycodeOf(quint32 keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(m_c);
    // The whole keymap comes in one request: count keycodes, each with keysyms_per_keycode
    // entries, in one flat array.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        m_c, xcb_get_keyboard_mapping(m_c, setup->min_keycode, quint8(count)), nullptr));
    if (!map)
        return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int perCode = map->keysyms_per_keycode;
    // Index i belongs to keycode min_keycode + i / perCode; with min_keycode 8 and 4 syms per
    // code, i = 157 is keycode 47. The result is 0, which is not a valid keycode, when no code
    // carries the keysym or the reply failed.
    for (int i = 0; i < count * perCode; ++i) {
        if (syms[i] == keysym)
            return xcb_keycode_t(setup->min_keycode + i / perCode);
    }
    return 0;
}

void ShownText::selectAll()
{
    // Looked up, not assumed: the server's keymap decides.
    const xcb_keycode_t control = keycodeOf(0xffe3); // Control_L
    // A Latin-1 keysym equals its character code, so 'a' serves as the keysym.
    const xcb_keycode_t a = keycodeOf('a');
    // Control goes down before the letter and up after it, so the server sees a chord.
    xcb_test_fake_input(m_c, XCB_KEY_PRESS, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_c, XCB_KEY_PRESS, a, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_c, XCB_KEY_RELEASE, a, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_c, XCB_KEY_RELEASE, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_c);
    pause();
}

QString ShownText::primarySelection(int waitMs)
{
    // The converted text lands on this property of the test's own window; it is interned on each
    // call and created if missing.
    const xcb_atom_t property = internAtom("CASTWELL_SHOWN_TEXT");
    const xcb_atom_t utf8 = internAtom("UTF8_STRING");
    QElapsedTimer waiting;
    waiting.start();
    // A client still on its way to the select-all has no selection yet:
    // asked again until it has one or the time is up.
    bool answered = false;
    while (waiting.elapsed() < waitMs) {
        xcb_convert_selection(m_c, m_window, XCB_ATOM_PRIMARY, utf8, property, XCB_CURRENT_TIME);
        xcb_flush(m_c);
        // Each round gets only what is left of the overall waitMs.
        const std::optional<QString> text = selectionAnswer(property, waitMs - waiting.elapsed());
        // No SelectionNotify in time means the owner did not answer; the loop gives up instead of
        // asking again.
        if (!text)
            break;
        answered = true;
        if (!text->isEmpty())
            return *text;
        // An empty answer means no selection yet, so the owner is asked again after 50 ms.
        QThread::msleep(50);
    }
    // QStringLiteral("") is non-null and QString() is null, so callers can tell the two apart with
    // isNull.
    return answered ? QStringLiteral("") : QString();
}

// The selection's owner's answer to the last request: empty for no
// selection, nothing when none came within waitMs.
std::optional<QString> ShownText::selectionAnswer(xcb_atom_t property, qint64 waitMs)
{
    QElapsedTimer waiting;
    waiting.start();
    // Polls instead of blocking so the deadline holds, sleeping 10 ms after each empty poll.
    while (waiting.elapsed() < waitMs) {
        xcb_generic_event_t *raw = xcb_poll_for_event(m_c);
        if (!raw) {
            QThread::msleep(10);
            continue;
        }
        const Reply<xcb_generic_event_t> e(raw);
        if ((e->response_type & 0x7F) != XCB_SELECTION_NOTIFY)
            continue;
        const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(e.get());
        // A property of None is the owner's refusal, reported as an empty answer.
        if (notify->property == XCB_ATOM_NONE)
            return QStringLiteral("");
        // Far more than the dialog may show.
        const Reply<xcb_get_property_reply_t> p(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 1, m_window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16), nullptr));
        // The read deletes the property (delete is 1), so the next round starts without it. The
        // length is in 32-bit units, so 1 << 16 allows up to 256 KiB. A failed read counts as no
        // selection.
        if (!p)
            return QStringLiteral("");
        // Taken as UTF-8 whatever type the owner chose, since the request accepts any type.
        return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(p.get())),
                                 xcb_get_property_value_length(p.get()));
    }
    return std::nullopt;
}

int ShownText::redPixels(xcb_window_t window)
{
    const Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr));
    // A window that is gone gives no geometry and so -1; its width and height bound the image
    // read.
    if (!g)
        return -1;
    const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        m_c, xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, g->width, g->height, ~0u), nullptr));
    // 24 and 32 bit deep windows both keep a pixel in four bytes, blue first.
    if (!image || image->depth < 24)
        return -1;
    const quint8 *data = xcb_get_image_data(image.get());
    const int pixels = xcb_get_image_data_length(image.get()) / 4;
    int red = 0;
    for (int i = 0; i < pixels; ++i) {
        const quint8 *px = data + 4 * i;
        // Byte 2 is red, 1 green, 0 blue. A pixel of red 255, green 0, blue 0 counts; one of red
        // 230, green 90, blue 90 does not, since its green is over 60.
        red += px[2] > 200 && px[1] < 60 && px[0] < 60 ? 1 : 0;
    }
    return red;
}
