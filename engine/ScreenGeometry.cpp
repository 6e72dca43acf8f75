#include "ScreenGeometry.h"

#include "Monitors.h"
#include "ScreenTopology.h"

ScreenGeometry ScreenGeometry::current(const XcbConnection &connection)
{
    ScreenGeometry g;
    const Monitors monitors(connection);
    if (const Monitor *primary = monitors.primary()) {
        g.primarySize = primary->geometry.size();
        g.primaryOrigin = monitors.rootRect(*primary).topLeft();
    }
    g.extended = isExtendedScreen();
    return g;
}
