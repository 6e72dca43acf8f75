/*
 * Maps the display-topology operations onto the monitors of one RandR screen. Listing reports each
 * monitor's name, rectangle and primary flag; a mode change resizes one client-set monitor in
 * place; extending moves overlapping client-set monitors to the right; restoring puts back the
 * screen size saved on the server. Each operation that places a rectangle first calls growToHold,
 * so the framebuffer is enlarged, never shrunk, before a monitor is set there. The owned
 * RandrScreen is asked for the monitor list afresh on each call.
 */
#include "RandrDisplayTopology.h"

#include "QsLog.h"

#include <algorithm>

namespace {

// Width and height run from the root origin to the farthest right and bottom edges, so gaps are
// not subtracted: monitors at (0,0,1920x1080) and (1920,200,1280x1024) give 3200x1224. An empty
// list gives 0x0.
QSize boundingSize(const QVector<RandrMonitor> &monitors)
{
    QSize size(0, 0);
    for (const RandrMonitor &m : monitors)
        size = size.expandedTo(QSize(m.geometry.x() + m.geometry.width(), m.geometry.y() + m.geometry.height()));
    return size;
}

} // namespace

RandrDisplayTopology::RandrDisplayTopology(std::unique_ptr<RandrScreen> screen)
    : m_screen(std::move(screen))
{
}

bool RandrDisplayTopology::devices(QVector<DisplayDevice> *devices) const
{
    // Cleared first, so a failed query or a server with no monitors leaves an empty list and
    // returns false.
    devices->clear();
    for (const RandrMonitor &m : m_screen->monitors())
        devices->append({m.name, m.geometry, m.primary});
    return !devices->isEmpty();
}

bool RandrDisplayTopology::setMode(const QString &device, const QSize &size)
{
    const QVector<RandrMonitor> monitors = m_screen->monitors();
    const auto it = std::find_if(monitors.cbegin(), monitors.cend(),
                                 [&](const RandrMonitor &m) { return m.name == device; });
    // A monitor the server made from an output follows its CRTC's mode.
    if (it == monitors.cend() || it->automatic)
        return false;
    // Only the size changes and the top-left corner stays, so the screen may have to grow: a
    // monitor at x=1920 set to 1280 wide needs a screen at least 3200 wide.
    RandrMonitor monitor = *it;
    monitor.geometry.setSize(size);
    // The screen is grown before the monitor is set, and it stays grown if setMonitor then fails.
    return growToHold(monitor.geometry) && m_screen->setMonitor(monitor);
}

bool RandrDisplayTopology::extend()
{
    QVector<RandrMonitor> monitors = m_screen->monitors();
    // The primary and the server's own monitors stay; a monitor set by a
    // client that covers one already placed moves to the right of them all.
    std::stable_partition(monitors.begin(), monitors.end(),
                          [](const RandrMonitor &m) { return m.primary || m.automatic; });
    // After the partition the primary and automatic monitors come first and are never moved; each
    // later client-set monitor is tested against every monitor placed before it.
    QVector<RandrMonitor> placed;
    // top becomes the primary's y when the primary is reached, which happens before any movable
    // monitor, so moved monitors line up with its top edge, or with 0 when there is no primary.
    int top = 0;
    for (RandrMonitor &m : monitors) {
        if (m.primary)
            top = m.geometry.y();
        const bool covers = std::any_of(placed.cbegin(), placed.cend(),
                                        [&](const RandrMonitor &p) { return p.geometry.intersects(m.geometry); });
        if (covers && !m.primary && !m.automatic) {
            // The monitor goes to the right edge of everything placed so far. For example, after a
            // 1920-wide primary at x=0, an overlapping monitor moves to x=1920, y=top.
            m.geometry.moveTo(boundingSize(placed).width(), top);
            if (!growToHold(m.geometry) || !m_screen->setMonitor(m))
                return false;
        }
        placed.append(m);
    }
    // Finally the screen is grown to the bounding size of all monitors, including the ones that
    // were not moved.
    return growToHold(QRect(QPoint(0, 0), boundingSize(placed)));
}

bool RandrDisplayTopology::restore()
{
    // With no saved size there is nothing to undo, which counts as success.
    if (!m_screen->hasFormerSize())
        return true;
    // Never cut off a monitor that is still there.
    const ScreenSize former = m_screen->formerSize();
    const QSize pixels = former.pixels.expandedTo(boundingSize(m_screen->monitors()));
    // When the monitors fit, the saved millimetres are reused. Otherwise sizeFor scales them at
    // the current density: former 1920x1080 with a monitor reaching x=2560 gives 2560x1080.
    const ScreenSize target = pixels == former.pixels ? former : m_screen->sizeFor(pixels);
    if (target.pixels != m_screen->size().pixels && !m_screen->resize(target)) {
        QLOG_WARN() << "RandR display topology: the former screen size was refused";
        return false;
    }
    // The saved size is cleared only after a successful resize or none needed, so a refused
    // restore leaves it for another attempt.
    return m_screen->clearFormerSize();
}

bool RandrDisplayTopology::growToHold(const QRect &rect)
{
    // The current size is expanded to reach the rectangle's right and bottom edges: current
    // 1920x1080 and rect (1920,0,1280x1024) give 3200x1080. An equal size sends no request.
    const QSize current = m_screen->size().pixels;
    const QSize needed = current.expandedTo(QSize(rect.x() + rect.width(), rect.y() + rect.height()));
    return needed == current || m_screen->resize(m_screen->sizeFor(needed));
}
