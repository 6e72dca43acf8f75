#pragma once

#include <QtGlobal>

class XcbConnection;

// A window to capture: an X11 window id. The whole desktop is the root window.
using WindowHandle = quint32;

// The root window of the default screen of $DISPLAY, 0 when there is no display.
WindowHandle desktopWindow();

// The window and all its ancestors are mapped, so it is on screen. A
// minimised window is unmapped; a window that is gone is not viewable either.
bool isWindowViewable(const XcbConnection &connection, WindowHandle window);
