#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QtGlobal>

#include <xcb/xcb.h>

// The test's own X client on the screen the real client runs on: finds the
// client's windows, clicks into them as a user would (XTest) and measures
// how long its GUI thread takes to answer a window-manager ping.
class ClientDesktop
{
public:
    ClientDesktop();
    ~ClientDesktop();
    ClientDesktop(const ClientDesktop &) = delete;
    ClientDesktop &operator=(const ClientDesktop &) = delete;

    bool isValid() const { return m_screen != nullptr; }
    QRect screenRect() const;

    // The viewable, window-managed top-level windows whose _NET_WM_PID is
    // pid (popup menus are override-redirect and left out), bottom first.
    QList<xcb_window_t> windowsOf(qint64 pid);
    // The window's rectangle on the screen; empty when it is gone.
    QRect geometry(xcb_window_t window);

    // A press and release of the first button at the screen point.
    void click(const QPoint &at);

    // Sends a _NET_WM_PING to the window; the client's GUI thread answers it
    // when it next handles its events. One ping is out at a time: a new one
    // is sent only once the last is answered.
    void ping(xcb_window_t window);
    // Reads the answers that have come; returns how long the ping still out
    // has waited so far (0 when none is out) and raises the longest wait.
    qint64 pollPing();
    // The longest time a ping waited for its answer, answered or not.
    qint64 longestPingMs() const { return m_longestPingMs; }

private:
    xcb_atom_t internAtom(const char *name);

    xcb_connection_t *m_c;
    xcb_screen_t *m_screen = nullptr;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_ping = XCB_ATOM_NONE;
    quint32 m_pingSerial = 0;
    bool m_pingOut = false;
    qint64 m_pingSentMs = 0;
    qint64 m_longestPingMs = 0;
};
