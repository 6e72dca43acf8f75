/*
 * Fills a ScreenGeometry from the primary monitor's size and root origin, left empty without a
 * primary, plus the extended flag.
 */
#include "ScreenGeometry.h"

#include "Monitors.h"
#include "ScreenTopology.h"

ScreenGeometry ScreenGeometry::of(const Monitors &monitors)
{
    ScreenGeometry g;
    if (const Monitor *primary = monitors.primary()) {
        g.primarySize = primary->geometry.size();
        g.primaryOrigin = monitors.rootRect(*primary).topLeft();
    }
    g.extended = isExtendedScreen();
    return g;
}
