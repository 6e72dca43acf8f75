/*
 * Picks the display backend from the forcing variable or the session and builds its driver or
 * topology. When the RandR screen cannot be opened it falls back to the null objects.
 */
#include "DisplayBackend.h"

#include "DisplaySession.h"
#include "NullDisplayDriver.h"
#include "NullDisplayTopology.h"
#include "QsLog.h"
#include "RandrDisplayDriver.h"
#include "RandrDisplayTopology.h"
#include "WaylandDisplayDriver.h"
#include "WaylandDisplayTopology.h"

DisplayBackendKind chooseDisplayBackend()
{
    // Read on every call, so each factory decides afresh.
    const QByteArray forced = qgetenv("CASTWELL_DISPLAY_DRIVER");
    if (forced == "null")
        return DisplayBackendKind::Null;
    if (forced == "randr")
        return DisplayBackendKind::Randr;
    if (forced == "wayland")
        return DisplayBackendKind::Wayland;
    // A warned unknown value then falls to the session, as if unset.
    if (!forced.isEmpty())
        QLOG_WARN() << "CASTWELL_DISPLAY_DRIVER unknown, ignored:" << QString::fromLocal8Bit(forced);
    // Any non-Wayland session gives Randr even without a display; openDisplayBackend then returns
    // null.
    return displaySession() == DisplaySession::Wayland ? DisplayBackendKind::Wayland : DisplayBackendKind::Randr;
}

std::unique_ptr<RandrScreen> openDisplayBackend()
{
    if (chooseDisplayBackend() != DisplayBackendKind::Randr)
        return nullptr;
    return RandrScreen::open();
}

std::unique_ptr<DisplayDriver> createDisplayDriver()
{
    if (chooseDisplayBackend() == DisplayBackendKind::Wayland)
        return std::make_unique<WaylandDisplayDriver>();
    // Example: with "null" forced, openDisplayBackend returns null and the null driver is made;
    // the same happens when RandR is chosen but cannot be opened.
    if (auto screen = openDisplayBackend())
        return std::make_unique<RandrDisplayDriver>(std::move(screen));
    return std::make_unique<NullDisplayDriver>();
}

std::unique_ptr<DisplayTopology> createDisplayTopology()
{
    if (chooseDisplayBackend() == DisplayBackendKind::Wayland)
        return std::make_unique<WaylandDisplayTopology>();
    if (auto screen = openDisplayBackend())
        return std::make_unique<RandrDisplayTopology>(std::move(screen));
    return std::make_unique<NullDisplayTopology>();
}

// Depends on the session alone; the forcing variable does not change it.
bool desktopOffersVirtualMonitor()
{
    return displaySession() == DisplaySession::Wayland;
}
