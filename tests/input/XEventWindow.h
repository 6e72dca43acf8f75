#pragma once

#include <QPoint>
#include <QStringList>

#include <xcb/xcb.h>

// A test's own X client: a window over the whole screen, focused, that
// takes every pointer and key event and describes what it received.
class XEventWindow
{
public:
    XEventWindow();
    ~XEventWindow();
    XEventWindow(const XEventWindow &) = delete;
    XEventWindow &operator=(const XEventWindow &) = delete;

    bool isValid() const { return m_window != 0; }

    // Puts the pointer somewhere and forgets everything received so far.
    void reset(const QPoint &root = QPoint(1, 1));

    // Events until none has come for quietMs (or timeoutMs in all), as
    // "move X,Y", "press B", "release B", "key+ KEYSYM", "key- KEYSYM"
    // (the keysym in hex, as the server's map gives it now).
    QStringList collect(int quietMs = 300, int timeoutMs = 3000);
    // Waits until the events received include the expected ones in order.
    QStringList collectUntil(const QStringList &expected, int timeoutMs = 5000);

private:
    QString describe(xcb_generic_event_t *event);
    quint32 keysymOf(quint8 keycode);

    xcb_connection_t *m_c = nullptr;
    xcb_screen_t *m_screen = nullptr;
    xcb_window_t m_window = 0;
};

// True when expected appear in events in this order (others may come between).
bool containsInOrder(const QStringList &events, const QStringList &expected);
