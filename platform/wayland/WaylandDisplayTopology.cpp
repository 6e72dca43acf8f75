/*
 * Lists the displays from the compositor's DisplayConfig answer and names the one whose connector
 * matches the stream's as the virtual monitor. Without DisplayConfig, the stream's own geometry is
 * the only entry. setMode changes nothing: it only checks a size against that list.
 */
#include "WaylandDisplayTopology.h"

#include "DisplayDriver.h"
#include "MutterDisplayConfig.h"
#include "VirtualMonitorStream.h"

#include <QDBusConnection>

bool WaylandDisplayTopology::devices(QVector<DisplayDevice> *devices) const
{
    devices->clear();
    const VirtualMonitorStream &stream = VirtualMonitorStream::instance();
    const QString virtualConnector = stream.isPluggedIn() ? stream.connector() : QString();
    QVector<MutterMonitor> monitors;
    switch (MutterDisplayConfig::readMonitors(QDBusConnection::sessionBus(), &monitors)) {
    case MutterDisplayConfig::Answer::Ok:
        for (const MutterMonitor &m : monitors) {
            // An empty connector (unplugged, or through the portal) matches nothing, so every
            // monitor keeps its own connector name.
            const bool ours = !virtualConnector.isEmpty() && m.connector == virtualConnector;
            devices->push_back({ours ? QString::fromLatin1(VirtualDisplayDeviceName) : m.connector, m.geometry,
                                m.primary});
        }
        return true;
    case MutterDisplayConfig::Answer::Failed:
        // The compositor is there but busy (it may take over a second right
        // after a monitor came or went): unreadable now, not a layout of one.
        return false;
    case MutterDisplayConfig::Answer::Absent:
        break;
    }
    const QRect place = stream.geometry();
    // Without DisplayConfig only the stream knows a place; when it is unplugged or has no place
    // yet, the layout counts as unread.
    if (!stream.isPluggedIn() || place.isEmpty())
        return false;
    devices->push_back({QString::fromLatin1(VirtualDisplayDeviceName), place, false});
    return true;
}

bool WaylandDisplayTopology::setMode(const QString &device, const QSize &size)
{
    QVector<DisplayDevice> shown;
    if (!devices(&shown))
        return false;
    for (const DisplayDevice &d : shown) {
        // The first device of that name decides: true only if it has that size already.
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
