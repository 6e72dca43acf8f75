#pragma once

#include <xcb/xcb.h>

// Whether the server speaks RandR 1.5, the version with monitors.
bool hasRandrMonitors(xcb_connection_t *c);
