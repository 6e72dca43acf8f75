#pragma once

#include <QList>
#include <QtGlobal>

#include <xcb/xcb.h>

// The viewable, window-managed top-level windows under root whose
// _NET_WM_PID is pid, bottom first. Popup menus are override-redirect and
// left out: the client shows and hides two while it starts, which would
// pass for its window.
QList<xcb_window_t> x11ClientWindows(xcb_connection_t *connection, xcb_window_t root, qint64 pid);
