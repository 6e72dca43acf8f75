/*
 * Answers the window's questions: an X connection with RandR monitors allows the extended screen,
 * and a Wayland session means casting through the portal.
 */
#include "DesktopAbilities.h"

#include "DisplaySession.h"
#include "RandrSupport.h"
#include "XcbConnection.h"

namespace DesktopAbilities {

bool extendedScreen()
{
    const XcbConnection x;
    return x.isValid() && hasRandrMonitors(x.get());
}

bool castsThroughPortal()
{
    return displaySession() == DisplaySession::Wayland;
}

} // namespace DesktopAbilities
