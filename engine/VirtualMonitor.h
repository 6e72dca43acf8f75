#pragma once

#include "EngineExport.h"

#include <QString>

class DisplayDriver;
class DisplayTopology;

// Plugs the virtual monitor in and extends the desktop onto it at 1920 x
// 1080: 1 once the monitor is part of the desktop, 0 otherwise. Plugging in
// while it is there adds nothing. Blocks the calling thread for a while.
extern "C++" KSENGINE_EXPORT int virtualMonitorPlugIn();
// Unplugs the virtual monitor and restores the former layout: 1, also when
// nothing was plugged in; 0 when there is no display driver.
extern "C++" KSENGINE_EXPORT int virtualMonitorPlugOut();

// The text the user is to see after a plug-in on a display that cannot take
// another monitor (an X screen that cannot grow, a Wayland desktop that can
// add none), once; empty otherwise. The plug-in itself shows nothing, as it
// may run on any thread: the GUI thread shows it (showVirtualMonitorMessage).
// It is the capture failure's text (captureFailureText) that a cast of an
// extended screen that does not exist ends with.
extern "C++" KSENGINE_EXPORT QString takeVirtualMonitorMessage();

// The work of the functions above over the given backends; the plug-in waits
// up to waitMs for the new monitor to show up.
int plugInVirtualMonitor(DisplayDriver &driver, DisplayTopology &topology, int waitMs);
int plugOutVirtualMonitor(DisplayDriver &driver, DisplayTopology &topology);
