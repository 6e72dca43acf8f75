#pragma once

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

// The test's own X client: finds a process's top-level windows and reads
// their WM_CLASS, as a desktop shell does to match a window to its menu entry.
class X11Windows
{
public:
    X11Windows();
    ~X11Windows();
    X11Windows(const X11Windows &) = delete;
    X11Windows &operator=(const X11Windows &) = delete;

    bool isValid() const { return m_screen != nullptr; }
    // The viewable, window-managed top-level windows whose _NET_WM_PID is pid.
    QList<xcb_window_t> ofProcess(qint64 pid);
    // The class part of WM_CLASS (the second of its two texts).
    QByteArray wmClass(xcb_window_t window);

private:
    xcb_connection_t *m_c;
    xcb_screen_t *m_screen = nullptr;
};
