/*
 * Reports the displays of a Wayland session from mutter's monitor list, naming the monitor that
 * the virtual monitor stream plugged in as the virtual display; extend and restore change nothing
 * and report success.
 */
#include "WaylandDisplayTopology.h"

#include "DisplayDriver.h"
#include "MutterDisplayConfig.h"
#include "VirtualMonitorStream.h"

bool WaylandDisplayTopology::devices(QVector<DisplayDevice> *devices) const
{
    devices->clear();
    const VirtualMonitorStream &stream = VirtualMonitorStream::instance();
    const QString virtualConnector = stream.isPluggedIn() ? stream.connector() : QString();
    QVector<MutterMonitor> monitors;
    if (MutterDisplayConfig::currentMonitors(&monitors)) {
        for (const MutterMonitor &m : monitors) {
            const bool ours = !virtualConnector.isEmpty() && m.connector == virtualConnector;
            devices->push_back({ours ? QString::fromLatin1(VirtualDisplayDeviceName) : m.connector, m.geometry,
                                m.primary});
        }
        return true;
    }
    // Without mutter's list, only the stream's own geometry is left, so the virtual display is the
    // one device listed and never primary.
    const QRect place = stream.geometry();
    if (!stream.isPluggedIn() || place.isEmpty())
        return false;
    devices->push_back({QString::fromLatin1(VirtualDisplayDeviceName), place, false});
    return true;
}

// Changes nothing: succeeds only when the named device already has that size, e.g. 1920x1080 asked
// of a device showing 1920x1080.
bool WaylandDisplayTopology::setMode(const QString &device, const QSize &size)
{
    QVector<DisplayDevice> shown;
    if (!devices(&shown))
        return false;
    for (const DisplayDevice &d : shown) {
        if (d.name == device)
            return d.geometry.size() == size;
    }
    return false;
}

bool WaylandDisplayTopology::extend()
{
    return true;
}

bool WaylandDisplayTopology::restore()
{
    return true;
}
