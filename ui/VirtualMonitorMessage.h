#pragma once

// Shows the message a refused virtual-monitor plug-in left, if any: a box
// with no owner, no caption and an OK button, which blocks until closed.
// Call it on the GUI thread after virtualMonitorPlugIn returned 0. Returns
// whether a message was shown.
bool showVirtualMonitorMessage();
