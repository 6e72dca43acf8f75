#pragma once

#include <QPoint>
#include <QRect>
#include <QVector>

class XcbConnection;

// Which monitor a desktop capture takes: the primary one, or the extended
// display (the first monitor that is not primary).
enum class MonitorChoice { Primary, FirstNonPrimary };

struct Monitor
{
    QRect geometry; // the primary monitor's top-left is 0,0
    bool primary = false;
};

// The display's monitors as RandR 1.5 reports them (Qt's screens do not know
// RandR monitors). A server without them counts as one monitor of the root
// window's size. Empty when there is no display.
class Monitors
{
public:
    // Queries over the caller's connection.
    explicit Monitors(const XcbConnection &connection);

    const QVector<Monitor> &list() const { return m_list; }
    int count() const { return m_list.size(); }
    // The primary monitor (the first one when none is marked); null when empty.
    const Monitor *primary() const;
    const Monitor *firstNonPrimary() const;
    const Monitor *choose(MonitorChoice choice) const;
    // The monitor's rectangle in root-window coordinates.
    QRect rootRect(const Monitor &monitor) const { return monitor.geometry.translated(m_origin); }

private:
    QVector<Monitor> m_list;
    QPoint m_origin; // root position of the primary monitor's top-left
};
