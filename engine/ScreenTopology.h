#pragma once

#include "EngineExport.h"
#include "WindowHandle.h"

#include <QSize>

// What the engine knows about the screens: which grabber can run, which
// monitor a cast takes, and how large its frames are. Callable from any thread.

// True when the shared-memory desktop grabber works on this display;
// remembered once true, tried again after a false answer.
bool isDxgiAvailable();

// Set when the shared-memory grabber could never deliver a size; from then
// on every desktop cast of the process uses the protocol grabber.
bool dxgiFailed();
void setDxgiFailed();

// settings.ini extend_screen_enable is not 0: the user chose the extended
// screen, whether or not it exists.
bool isExtendedScreenChosen();
// Chosen, and there is more than one monitor.
KSENGINE_EXPORT bool isExtendedScreen();
KSENGINE_EXPORT bool hasMultipleMonitors();

// The size of the frames a cast of the window has: the extended monitor's
// size in extended mode (0 x 0 without a second monitor), the primary
// monitor's for the desktop, the window's own otherwise (0 x 0 when gone).
QSize captureSize(WindowHandle window);

// The window is on screen (not minimised); the desktop always is.
bool isWindowShown(WindowHandle window);
