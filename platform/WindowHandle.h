#pragma once

#include <QtGlobal>

// A window to capture: an X11 window id. The whole desktop is the root window.
using WindowHandle = quint32;

// The root window of the default screen of $DISPLAY, 0 when there is no display.
WindowHandle desktopWindow();
