/*
 * Chooses the topology in the same order as DisplayDriver::create(): Wayland, then RandR when a
 * screen opens, otherwise the null topology.
 */
#include "DisplayTopology.h"

#include "DisplayBackend.h"
#include "NullDisplayTopology.h"
#include "RandrDisplayTopology.h"
#include "WaylandDisplayTopology.h"

std::unique_ptr<DisplayTopology> DisplayTopology::create()
{
    if (chooseDisplayBackend() == DisplayBackendKind::Wayland)
        return std::make_unique<WaylandDisplayTopology>();
    if (auto screen = openDisplayBackend())
        return std::make_unique<RandrDisplayTopology>(std::move(screen));
    return std::make_unique<NullDisplayTopology>();
}
