/*
 * Picks the driver from chooseDisplayBackend(): Wayland first, then RandR when a RandR screen
 * opens, and the null driver in every other case.
 */
#include "DisplayDriver.h"

#include "DisplayBackend.h"
#include "NullDisplayDriver.h"
#include "RandrDisplayDriver.h"
#include "WaylandDisplayDriver.h"

std::unique_ptr<DisplayDriver> DisplayDriver::create()
{
    if (chooseDisplayBackend() == DisplayBackendKind::Wayland)
        return std::make_unique<WaylandDisplayDriver>();
    if (auto screen = openDisplayBackend())
        return std::make_unique<RandrDisplayDriver>(std::move(screen));
    return std::make_unique<NullDisplayDriver>();
}
