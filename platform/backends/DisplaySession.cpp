/*
 * Decides the session type from the environment. displaySessionFor applies the order override,
 * then session type, then Wayland socket, and displaySession works it out once per process,
 * logging the result.
 */
#include "DisplaySession.h"

#include "QsLog.h"

#include <cstdlib>
#include <cstring>

namespace {
// A null pointer and an empty string both count as unset.
bool isSet(const char *value)
{
    return value && *value;
}
} // namespace

DisplaySession displaySessionFor(const char *overrideValue, const char *sessionType, const char *waylandDisplay)
{
    // Only exact "wayland" or "x11" override; anything else falls through to the environment.
    if (isSet(overrideValue)) {
        if (std::strcmp(overrideValue, "wayland") == 0)
            return DisplaySession::Wayland;
        if (std::strcmp(overrideValue, "x11") == 0)
            return DisplaySession::X11;
    }
    // A session that names its type is believed; a Wayland socket alone
    // (the type not passed on, as through sudo) says Wayland too.
    if (isSet(sessionType))
        return std::strcmp(sessionType, "wayland") == 0 ? DisplaySession::Wayland : DisplaySession::X11;
    // Reached only when no session type is set; any other type, such as "tty", has already given
    // X11 above.
    return isSet(waylandDisplay) ? DisplaySession::Wayland : DisplaySession::X11;
}

DisplaySession displaySession()
{
    // A function-local static is initialised once, thread-safely, so later changes to the
    // environment are never seen.
    static const DisplaySession session = [] {
        const char *forced = std::getenv("CASTWELL_SESSION");
        // strcmp is case-sensitive: "Wayland" is warned about and ignored.
        if (isSet(forced) && std::strcmp(forced, "wayland") != 0 && std::strcmp(forced, "x11") != 0)
            QLOG_WARN() << "CASTWELL_SESSION unknown, ignored:" << QString::fromLocal8Bit(forced);
        const DisplaySession chosen
            = displaySessionFor(forced, std::getenv("XDG_SESSION_TYPE"), std::getenv("WAYLAND_DISPLAY"));
        QLOG_INFO() << "Display session:" << (chosen == DisplaySession::Wayland ? "wayland" : "x11");
        return chosen;
    }();
    return session;
}
