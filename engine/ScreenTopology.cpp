#include "ScreenTopology.h"

#include "DesktopCaptureFacts.h"
#include "Monitors.h"
#include "Settings.h"
#include "XcbConnection.h"
#include "XcbReply.h"

#include <QSettings>

#include <atomic>
#include <memory>

namespace {

std::atomic<bool> dxgiFailedLatch{false};

// The capture size is asked for on every frame: keep one connection per
// thread instead of connecting each time; a broken one is replaced.
const XcbConnection &threadConnection()
{
    thread_local std::unique_ptr<XcbConnection> connection;
    if (!connection || !connection->isValid())
        connection = std::make_unique<XcbConnection>();
    return *connection;
}

} // namespace

bool isExtendedScreenChosen()
{
    const QSettings settings(settingsFilePath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("extend_screen_enable"), QStringLiteral("0")).toInt() != 0;
}

bool isDxgiAvailable()
{
    return DesktopCaptureFacts().shmAvailable();
}

bool dxgiFailed()
{
    return dxgiFailedLatch;
}

void setDxgiFailed()
{
    dxgiFailedLatch = true;
}

bool isExtendedScreen()
{
    return isExtendedScreenChosen() && hasMultipleMonitors();
}

bool hasMultipleMonitors()
{
    return Monitors(threadConnection()).count() > 1;
}

QSize captureSize(WindowHandle window)
{
    const XcbConnection &connection = threadConnection();
    if (!connection.isValid())
        return QSize(0, 0);
    const Monitors monitors(connection);
    if (isExtendedScreenChosen() && monitors.count() > 1)
        return monitors.firstNonPrimary()->geometry.size();
    if (window == connection.screen()->root)
        return monitors.primary()->geometry.size();
    xcb_connection_t *c = connection.get();
    auto geometry = xcbReply(xcb_get_geometry_reply, c, xcb_get_geometry(c, window));
    return geometry ? QSize(geometry->width, geometry->height) : QSize(0, 0);
}

bool isWindowShown(WindowHandle window)
{
    const XcbConnection &connection = threadConnection();
    if (!connection.isValid())
        return false;
    return window == connection.screen()->root || isWindowViewable(connection, window);
}
