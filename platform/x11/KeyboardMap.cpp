/*
 * Keeps a local copy of the server's core keycode-to-keysym table, plus a pool of keycodes that
 * carry no keysym at all. Keysyms the layout lacks can then be typed by binding one to such a
 * keycode. The table is a flat vector with m_perKeycode columns for each keycode, starting at
 * m_min. load() fills it, and setRow() changes one row on the server and in the copy. follow()
 * reloads it after a keyboard MappingNotify and drops spares that others have taken. The
 * destructor clears every binding still held.
 */
#include "KeyboardMap.h"

#include "XcbReply.h"

#include <cstdlib>

KeyboardMap::KeyboardMap(xcb_connection_t *c)
    : m_c(c)
{
    load();
    // Spares are keycodes whose every column is NoSymbol; after a failed load m_perKeycode is 0
    // and the loop finds none.
    for (int code = m_min; m_perKeycode > 0 && code < m_min + m_keysyms.size() / m_perKeycode; ++code) {
        bool empty = true;
        for (int col = 0; col < m_perKeycode && empty; ++col)
            empty = at(code, col) == XCB_NO_SYMBOL;
        if (empty)
            m_spares.append(quint8(code));
    }
}

KeyboardMap::~KeyboardMap()
{
    if (m_bound.isEmpty())
        return;
    // Each binding is set back to NoSymbol on both levels, returning the keycode to empty.
    for (auto it = m_bound.constBegin(); it != m_bound.constEnd(); ++it)
        setRow(it.key(), XCB_NO_SYMBOL);
    xcb_flush(m_c);
}

void KeyboardMap::load()
{
    m_keysyms.clear();
    m_perKeycode = 0;
    // Without a working connection the table stays empty, and every lookup answers NoSymbol or 0.
    if (!m_c || xcb_connection_has_error(m_c))
        return;
    const xcb_setup_t *setup = xcb_get_setup(m_c);
    m_min = setup->min_keycode;
    // Keycodes run from min to max inclusive: 8 to 255 gives 248 rows.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto reply = xcbReply(xcb_get_keyboard_mapping_reply, m_c,
                          xcb_get_keyboard_mapping(m_c, setup->min_keycode, quint8(count)));
    if (!reply)
        return;
    m_perKeycode = reply->keysyms_per_keycode;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int n = xcb_get_keyboard_mapping_keysyms_length(reply.get());
    m_keysyms = QVector<xcb_keysym_t>(syms, syms + n);
}

void KeyboardMap::follow()
{
    bool changed = false;
    // Drains all pending events; only whether a keyboard mapping changed matters.
    while (xcb_generic_event_t *event = m_c ? xcb_poll_for_event(m_c) : nullptr) {
        // Masking with 0x7f clears the bit that marks events sent by clients, so those count too.
        if ((event->response_type & 0x7f) == XCB_MAPPING_NOTIFY
            && reinterpret_cast<xcb_mapping_notify_event_t *>(event)->request == XCB_MAPPING_KEYBOARD)
            changed = true;
        // Events returned by xcb are allocated with malloc and owned by the caller.
        std::free(event);
    }
    if (!changed || !m_c)
        return;
    load();
    // A spare keycode someone else has bound since is no longer ours to use.
    for (auto it = m_spares.begin(); it != m_spares.end();) {
        const quint8 code = *it;
        // A spare stays when it is empty or still holds the keysym this map bound; otherwise
        // someone else took it, and it leaves both the pool and the bindings.
        const bool ours = m_bound.contains(code) && at(code, 0) == m_bound.value(code);
        if (!ours && at(code, 0) != XCB_NO_SYMBOL) {
            m_bound.remove(code);
            it = m_spares.erase(it);
        } else {
            ++it;
        }
    }
}

xcb_keysym_t KeyboardMap::at(int keycode, int column) const
{
    // Row-major index: keycode 10, with min 8 and 4 columns a keycode, starts at 8. Keycodes or
    // columns out of range read as NoSymbol.
    const int index = (keycode - m_min) * m_perKeycode + column;
    if (keycode < m_min || column >= m_perKeycode || index < 0 || index >= m_keysyms.size())
        return XCB_NO_SYMBOL;
    return m_keysyms.at(index);
}

quint8 KeyboardMap::unshiftedKeycode(quint32 keysym) const
{
    if (m_perKeycode == 0 || keysym == XCB_NO_SYMBOL)
        return 0;
    const int count = m_keysyms.size() / m_perKeycode;
    for (int code = m_min; code < m_min + count; ++code) {
        if (at(code, 0) == keysym)
            return quint8(code);
    }
    return 0;
}

quint8 KeyboardMap::keycodeFor(quint32 keysym) const
{
    if (const quint8 code = unshiftedKeycode(keysym))
        return code;
    if (m_perKeycode == 0 || keysym == XCB_NO_SYMBOL)
        return 0;
    const int count = m_keysyms.size() / m_perKeycode;
    for (int code = m_min; code < m_min + count; ++code) {
        // Column 1 is the Shift level of the core map, tried only after no unshifted match was
        // found.
        if (at(code, 1) == keysym)
            return quint8(code);
    }
    return 0;
}

quint8 KeyboardMap::bindSpare(quint32 keysym, const QSet<quint8> &busy)
{
    // An existing binding for the keysym is reused, so repeated presses need no new mapping
    // change.
    for (auto it = m_bound.constBegin(); it != m_bound.constEnd(); ++it) {
        if (it.value() == keysym)
            return it.key();
    }
    // Prefer a keycode nothing is bound to, then the one bound longest ago:
    // a client still reading an earlier press must not see it rebound.
    int pick = -1;
    for (int i = 0; i < m_spares.size() && pick < 0; ++i) {
        if (!m_bound.contains(m_spares.at(i)) && !busy.contains(m_spares.at(i)))
            pick = i;
    }
    for (int i = 0; i < m_spares.size() && pick < 0; ++i) {
        if (!busy.contains(m_spares.at(i)))
            pick = i;
    }
    if (pick < 0)
        return 0;
    // The picked keycode moves to the end of the pool, which keeps the pool least recently bound
    // first. With spares 10 and 11 both bound, 10 earlier, 10 is picked and the pool becomes 11,
    // 10.
    const quint8 code = m_spares.takeAt(pick);
    m_spares.append(code);
    m_bound.insert(code, keysym);
    setRow(code, keysym);
    return code;
}

void KeyboardMap::setRow(quint8 keycode, xcb_keysym_t keysym)
{
    // The keysym on both levels, so that Shift does not change it.
    const xcb_keysym_t row[2] = {keysym, keysym};
    xcb_change_keyboard_mapping(m_c, 1, keycode, 2, row);
    // The local copy mirrors the row, with any columns beyond the second set to NoSymbol.
    const int index = (keycode - m_min) * m_perKeycode;
    for (int col = 0; col < m_perKeycode && index + col < m_keysyms.size(); ++col)
        m_keysyms[index + col] = col < 2 ? keysym : XCB_NO_SYMBOL;
}
