#pragma once

#include <QtGlobal>

class XcbConnection;

// A window to capture: an X11 window id. The whole desktop is the root window.
using WindowHandle = quint32;

// On a Wayland session, where other programs' windows cannot be listed: the
// window the user picks in the desktop's own dialog when the cast starts.
// No X window has this id (X ids have their top three bits clear).
inline constexpr WindowHandle PortalPickedWindow = 0xFFFFFFFFu;

// The root window of the default screen of $DISPLAY, 0 when there is no display.
WindowHandle desktopWindow();

// The window and all its ancestors are mapped, so it is on screen. A
// minimised window is unmapped; a window that is gone is not viewable either.
bool isWindowViewable(const XcbConnection &connection, WindowHandle window);
