#pragma once

#include "XcbConnection.h"

#include <QByteArray>
#include <QVector>

// Plays the window manager for a test: makes top-level windows with the
// properties a manager and its clients set, and publishes the stacking list.
class XWindowFixture
{
public:
    XWindowFixture() = default;

    struct Window
    {
        QByteArray title;
        QByteArray wmClass = "app";
        QByteArray type;              // an _NET_WM_WINDOW_TYPE_* name, or none
        xcb_window_t transientFor = 0;
        bool skipTaskbar = false;
        bool overrideRedirect = false;
        bool mapped = true;
        bool iconic = false;          // WM_STATE IconicState
        QVector<quint32> icon;        // _NET_WM_ICON
    };

    xcb_window_t create(const Window &wanted);
    void destroy(xcb_window_t window);
    // Asks the window to close, as a window manager does on Alt+F4.
    void requestClose(xcb_window_t window);
    // The manager's stacking list, bottom first.
    void publishStacking(const QVector<xcb_window_t> &bottomFirst);
    // Returns once the server has handled everything sent.
    void sync();
    bool isValid() const { return m_x.isValid(); }

private:
    xcb_atom_t atom(const char *name);

    XcbConnection m_x;
};
