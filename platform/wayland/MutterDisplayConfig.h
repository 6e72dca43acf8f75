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

enum class Answer {
    Ok,
    Absent, // no such service on the bus: not GNOME
    Failed, // no answer within the time (the compositor is busy), or not one we can read
};

// The monitors the compositor shows now, in logical-monitor order, with a
// blocking call (it runs no events) of at most timeoutMs.
Answer readMonitors(const QDBusConnection &bus, QVector<MutterMonitor> *monitors, int timeoutMs = CallTimeoutMs);
// The same, true for Ok.
bool currentMonitors(const QDBusConnection &bus, QVector<MutterMonitor> *monitors, int timeoutMs = CallTimeoutMs);
bool currentMonitors(QVector<MutterMonitor> *monitors, int timeoutMs = CallTimeoutMs);

} // namespace MutterDisplayConfig
