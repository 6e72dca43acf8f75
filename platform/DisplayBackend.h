#pragma once

#include "RandrScreen.h"

#include <memory>

// The one place that picks the display backend of the driver and the
// topology: RandR when the display has RandR 1.5 monitors, the null backend
// otherwise (no display, an older server) or when CASTWELL_DISPLAY_DRIVER is
// "null". Returns the RandR screen to work on, or null for the null backend.
std::unique_ptr<RandrScreen> openDisplayBackend();
