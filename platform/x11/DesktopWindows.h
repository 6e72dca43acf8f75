#pragma once

#include "WindowHandle.h"
#include "XcbConnection.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

// A window's icon picture: width * height ARGB pixels, row by row.
struct WindowIcon
{
    int width = 0;
    int height = 0;
    QVector<quint32> argb;

    bool isNull() const { return argb.isEmpty(); }
};

// The desktop's top-level application windows as the window manager lists
// them (EWMH), or as the root window's children when no manager runs. For
// the GUI thread: it holds a connection of its own.
class DesktopWindows
{
public:
    DesktopWindows();

    bool isValid() const { return m_x.isValid(); }

    // Windows a user would pick from a task bar, topmost first: shown or
    // minimised, owned by no other window, neither desktop, dock, tool,
    // menu or notification, and never own.
    QVector<WindowHandle> applicationWindows(WindowHandle own);
    // The window still exists.
    bool isWindow(WindowHandle window);
    // Restores a minimised window and raises it above the others without
    // keeping it on top: asks the window manager (EWMH) and, for a display
    // without one, maps and restacks it itself. False when it is gone.
    bool bringToFront(WindowHandle window);
    // The title, at most maxCharacters UTF-16 units, never ending in half a
    // surrogate pair.
    QString title(WindowHandle window, int maxCharacters);
    // The window's own icon closest to side pixels (the smallest that is at
    // least that large, else the largest); null when it has none.
    WindowIcon icon(WindowHandle window, int side);

    // The best picture of an _NET_WM_ICON value: width, height, then
    // width * height ARGB pixels, repeated. Sets that do not fit are skipped.
    static WindowIcon pickIcon(const quint32 *data, size_t count, int side);

private:
    xcb_atom_t atom(const char *name);
    // A property's 32-bit items (at most maxItems); empty when it is missing.
    QVector<quint32> cardinals(WindowHandle window, xcb_atom_t property, xcb_atom_t type, quint32 maxItems);
    QByteArray text(WindowHandle window, xcb_atom_t property, xcb_atom_t type);
    QVector<WindowHandle> stackingTopmostFirst();
    bool isApplicationWindow(WindowHandle window);

    XcbConnection m_x;
    QHash<QByteArray, xcb_atom_t> m_atoms;
};
