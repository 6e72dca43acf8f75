#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QVector>

#include <xcb/xcb.h>

// The server's core keyboard map as one client sees it: which keycode gives
// which keysym, and a pool of keycodes the layout leaves empty that can be
// bound to keysyms it lacks. Bindings are undone when the map is destroyed.
class KeyboardMap
{
public:
    explicit KeyboardMap(xcb_connection_t *c);
    ~KeyboardMap();
    KeyboardMap(const KeyboardMap &) = delete;
    KeyboardMap &operator=(const KeyboardMap &) = delete;

    // Reloads the map when the server announced a change.
    void follow();

    // A keycode that gives the keysym without a modifier; 0 when none.
    quint8 unshiftedKeycode(quint32 keysym) const;
    // A keycode that gives the keysym with or without Shift; 0 when none.
    quint8 keycodeFor(quint32 keysym) const;
    // A spare keycode bound to the keysym (one already bound to it is
    // reused); keycodes in busy are not taken. 0 when none is left.
    quint8 bindSpare(quint32 keysym, const QSet<quint8> &busy);

private:
    void load();
    void setRow(quint8 keycode, xcb_keysym_t keysym);
    xcb_keysym_t at(int keycode, int column) const;

    xcb_connection_t *m_c;
    int m_min = 0;
    int m_perKeycode = 0;
    QVector<xcb_keysym_t> m_keysyms;
    // Spare keycodes, least recently bound first.
    QList<quint8> m_spares;
    QMap<quint8, quint32> m_bound;
};
