/*
 * Plugs a virtual monitor in through a DisplayDriver, sets its mode to 1920 x 1080, extends the
 * desktop onto it and polls until the desktop shows it; unplugging restores the earlier layout.
 * Both entry points build a fresh driver and topology per call and return 1 on success, 0
 * otherwise. Failures the user must hear about set a shared flag that takeVirtualMonitorMessage
 * turns into capture-failure text once.
 */
#include "VirtualMonitor.h"

#include "CaptureFailureText.h"
#include "DisplayBackend.h"
#include "DisplayDriver.h"
#include "DisplayTopology.h"
#include "Edid.h"
#include "KSWindowsSDK.h"
#include "QsLog.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>

namespace {

const QSize VirtualMonitorSize(1920, 1080);
constexpr int PresenceWaitMs = 3000;
constexpr int PresencePollMs = 50;

// Set by plug-in failures; exchange(false) reads and clears it in one step, so each message is
// handed out only once.
std::atomic<bool> messagePending{false};

const QString &deviceName()
{
    static const QString name = QString::fromLatin1(VirtualDisplayDeviceName);
    return name;
}

const DisplayDevice *findVirtualDisplay(const QVector<DisplayDevice> &devices)
{
    for (const DisplayDevice &d : devices) {
        if (d.name == deviceName())
            return &d;
    }
    return nullptr;
}

void setVirtualDisplayMode(DisplayTopology &topology, const DisplayDevice &device)
{
    if (device.geometry.size() == VirtualMonitorSize)
        return;
    if (!topology.setMode(device.name, VirtualMonitorSize))
        QLOG_WARN() << "virtual monitor: the mode" << VirtualMonitorSize.width() << "x" << VirtualMonitorSize.height()
                    << "was refused";
}

// Only a monitor the desktop really shows can be cast; anything less would
// cast the primary desktop in its place.
bool waitForVirtualDisplay(const DisplayTopology &topology, int waitMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QVector<DisplayDevice> devices;
        // A failed device query counts as the display not yet being present and is retried.
        const DisplayDevice *device = topology.devices(&devices) ? findVirtualDisplay(devices) : nullptr;
        if (device && !device->geometry.isEmpty())
            return true;
        if (waited.elapsed() >= waitMs)
            return false;
        // With the default 3000 ms and 50 ms polls, about 60 queries at most.
        QThread::msleep(PresencePollMs);
    }
}

} // namespace

int plugInVirtualMonitor(DisplayDriver &driver, DisplayTopology &topology, int waitMs)
{
    switch (driver.plugIn(virtualMonitorEdid())) {
    case DisplayDriver::Result::Accepted:
        break;
    // Only NotInjected and, on desktops that offer a virtual monitor, Missing leave a message;
    // Refused is only logged.
    case DisplayDriver::Result::NotInjected:
        QLOG_WARN() << "virtual monitor: this display cannot take another monitor";
        messagePending = true;
        return 0;
    case DisplayDriver::Result::Refused:
        QLOG_WARN() << "virtual monitor: the display driver refused the plug-in";
        return 0;
    case DisplayDriver::Result::Missing:
        // A Wayland desktop that can add no monitor: the extended choice
        // says so instead of casting nothing.
        if (desktopOffersVirtualMonitor()) {
            QLOG_WARN() << "virtual monitor: this desktop offers no virtual monitor";
            messagePending = true;
        }
        return 0;
    }

    QVector<DisplayDevice> devices;
    if (topology.devices(&devices)) {
        if (const DisplayDevice *device = findVirtualDisplay(devices))
            setVirtualDisplayMode(topology, *device);
        // Extend runs whether or not the virtual display is listed yet; a failed query skips both
        // steps and goes straight to the wait.
        topology.extend();
    } else {
        QLOG_DEBUG() << "RKTTEST:display configuration query failed";
    }

    if (!waitForVirtualDisplay(topology, waitMs)) {
        QLOG_WARN() << "virtual monitor: plugged in, but the desktop does not show it";
        return 0;
    }
    return 1;
}

int plugOutVirtualMonitor(DisplayDriver &driver, DisplayTopology &topology)
{
    // On anything but Accepted the layout is left as it is and 0 is returned.
    if (driver.plugOut() != DisplayDriver::Result::Accepted)
        return 0;
    if (!topology.restore())
        QLOG_WARN() << "virtual monitor: the former display layout could not be restored";
    return 1;
}

int virtualMonitorPlugIn()
{
    const auto driver = createDisplayDriver();
    const auto topology = createDisplayTopology();
    return plugInVirtualMonitor(*driver, *topology, PresenceWaitMs);
}

int virtualMonitorPlugOut()
{
    const auto driver = createDisplayDriver();
    const auto topology = createDisplayTopology();
    return plugOutVirtualMonitor(*driver, *topology);
}

QString takeVirtualMonitorMessage()
{
    // Empty when no failure has been recorded since the last call.
    return messagePending.exchange(false) ? captureFailureText(CAPTURE_NO_VIRTUAL_MONITOR) : QString();
}
