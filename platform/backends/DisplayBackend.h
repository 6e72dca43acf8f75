#pragma once

#include "DisplayDriver.h"
#include "DisplayTopology.h"
#include "RandrScreen.h"

#include <memory>

// The one place that picks the display backend of the driver and the
// topology: on a Wayland session (displaySession()) the compositor's own
// virtual monitor (WaylandDisplayDriver, WaylandDisplayTopology); on X11
// RandR when the display has RandR 1.5 monitors, the null backend otherwise
// (no display, an older server). CASTWELL_DISPLAY_DRIVER ("null", "randr"
// or "wayland") overrides the choice.
enum class DisplayBackendKind { Null, Randr, Wayland };

DisplayBackendKind chooseDisplayBackend();

// The RandR screen to work on, or null when RandR is not the backend or the
// display has no RandR 1.5.
std::unique_ptr<RandrScreen> openDisplayBackend();

// The driver and the topology of the chosen backend.
std::unique_ptr<DisplayDriver> createDisplayDriver();
std::unique_ptr<DisplayTopology> createDisplayTopology();

// Whether the virtual monitor is the desktop's own to offer (the
// compositor's, on a Wayland session), so that its driver missing is worth
// telling the user; elsewhere a missing driver means no display to extend.
bool desktopOffersVirtualMonitor();
