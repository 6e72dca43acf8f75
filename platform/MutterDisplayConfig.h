#pragma once

#include <QRect>
#include <QString>
#include <QVector>

class QDBusConnection;

// One monitor as GNOME's compositor lays it out (org.gnome.Mutter.
// DisplayConfig GetCurrentState): its connector ("Meta-1"), its place in
// the compositor's coordinates and whether it is the primary one.
struct MutterMonitor
{
    QString connector;
    QRect geometry;
    bool primary = false;
};

namespace MutterDisplayConfig {

constexpr int CallTimeoutMs = 1000;

// The monitors the compositor shows now, in logical-monitor order. False
// when the compositor has no such interface or does not answer within
// timeoutMs (a blocking call: it runs no events).
bool currentMonitors(const QDBusConnection &bus, QVector<MutterMonitor> *monitors, int timeoutMs = CallTimeoutMs);
bool currentMonitors(QVector<MutterMonitor> *monitors, int timeoutMs = CallTimeoutMs);

} // namespace MutterDisplayConfig
