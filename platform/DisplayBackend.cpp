/*
 * Decides the display backend. CASTWELL_DISPLAY_DRIVER set to null, randr or wayland wins; any
 * other non-empty value is logged and ignored, and then the session type picks Wayland or RandR.
 */
#include "DisplayBackend.h"

#include "DisplaySession.h"
#include "QsLog.h"

DisplayBackendKind chooseDisplayBackend()
{
    const QByteArray forced = qgetenv("CASTWELL_DISPLAY_DRIVER");
    if (forced == "null")
        return DisplayBackendKind::Null;
    if (forced == "randr")
        return DisplayBackendKind::Randr;
    if (forced == "wayland")
        return DisplayBackendKind::Wayland;
    if (!forced.isEmpty())
        QLOG_WARN() << "CASTWELL_DISPLAY_DRIVER unknown, ignored:" << QString::fromLocal8Bit(forced);
    return displaySession() == DisplaySession::Wayland ? DisplayBackendKind::Wayland : DisplayBackendKind::Randr;
}

std::unique_ptr<RandrScreen> openDisplayBackend()
{
    // Wayland and null choices give no screen; only the RandR choice opens one.
    if (chooseDisplayBackend() != DisplayBackendKind::Randr)
        return nullptr;
    return RandrScreen::open();
}

bool desktopOffersVirtualMonitor()
{
    return displaySession() == DisplaySession::Wayland;
}
