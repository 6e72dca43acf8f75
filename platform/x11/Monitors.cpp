/*
 * Reads the display's active RandR monitors, or falls back to one monitor covering the root
 * window. It then shifts every rectangle so the primary monitor sits at 0,0, and keeps the shift
 * in m_origin for rootRect().
 */
#include "Monitors.h"

#include "RandrSupport.h"
#include "XcbConnection.h"
#include "XcbReply.h"

#include <xcb/randr.h>

Monitors::Monitors(const XcbConnection &connection)
{
    if (!connection.isValid())
        return;
    xcb_connection_t *c = connection.get();
    const xcb_screen_t *screen = connection.screen();

    if (hasRandrMonitors(c)) {
        // The last argument asks for active monitors only.
        auto reply = xcbReply(xcb_randr_get_monitors_reply, c, xcb_randr_get_monitors(c, screen->root, 1));
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                Monitor m;
                m.geometry = QRect(it.data->x, it.data->y, it.data->width, it.data->height);
                m.primary = it.data->primary;
                m_list.append(m);
            }
        }
    }
    if (m_list.isEmpty())
        m_list.append(Monitor{QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels), true});

    // A primary at root 1920,0 and another monitor at 0,0 become 0,0 and -1920,0; rootRect adds
    // 1920,0 back.
    m_origin = primary()->geometry.topLeft();
    for (Monitor &m : m_list)
        m.geometry.translate(-m_origin);
}

const Monitor *Monitors::primary() const
{
    for (const Monitor &m : m_list) {
        if (m.primary)
            return &m;
    }
    return m_list.isEmpty() ? nullptr : &m_list.first();
}

const Monitor *Monitors::firstNonPrimary() const
{
    const Monitor *p = primary();
    for (const Monitor &m : m_list) {
        // Compares addresses, so the primary monitor itself is skipped even when none is marked
        // and primary() returned the first.
        if (&m != p)
            return &m;
    }
    return nullptr;
}

const Monitor *Monitors::choose(MonitorChoice choice) const
{
    return choice == MonitorChoice::Primary ? primary() : firstNonPrimary();
}
