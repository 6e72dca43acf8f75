/*
 * Decides whether $DISPLAY can be used for capture. run reads the variable and opens a connection.
 * It turns a failure's xcb error code into a readable reason, then probes for Xwayland, first by
 * its own extension and then by the names of the RandR outputs. The result carries a verdict and,
 * unless the display is usable, a reason that quotes the display name.
 */
#include "X11DisplayCheck.h"

#include "XcbConnection.h"
#include "XcbReply.h"

#include <xcb/randr.h>

#include <cstdlib>
#include <cstring>

namespace {

QString connectionError(int code)
{
    switch (code) {
    case XCB_CONN_CLOSED_PARSE_ERR:
        return QStringLiteral("DISPLAY is malformed");
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return QStringLiteral("DISPLAY names a screen the server does not have");
    case XCB_CONN_ERROR:
        // What a server that refuses our authorisation gives too.
        return QStringLiteral("the X server cannot be reached or refused the connection");
    default:
        return QStringLiteral("the connection to the X server failed (xcb error %1)").arg(code);
    }
}

bool hasExtension(xcb_connection_t *c, const char *name)
{
    // A failed query yields a null reply and counts as absent, the same as a reply whose present
    // flag is clear.
    auto reply = xcbReply(xcb_query_extension_reply, c, xcb_query_extension(c, uint16_t(std::strlen(name)), name));
    return reply && reply->present;
}

// Xwayland names its outputs XWAYLAND0, XWAYLAND1, ...; its own extension
// says so too, from version 23 on.
bool isXwayland(xcb_connection_t *c, xcb_window_t root)
{
    if (hasExtension(c, "XWAYLAND"))
        return true;
    // Without RANDR there are no output names to inspect, so the server is taken for a plain X
    // server.
    if (!hasExtension(c, "RANDR"))
        return false;
    auto resources = xcbReply(xcb_randr_get_screen_resources_current_reply, c,
                              xcb_randr_get_screen_resources_current(c, root));
    if (!resources)
        return false;
    const xcb_randr_output_t *outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    for (int i = 0; i < count; ++i) {
        auto info = xcbReply(xcb_randr_get_output_info_reply, c,
                             xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp));
        if (!info)
            continue;
        const char *name = reinterpret_cast<const char *>(xcb_randr_get_output_info_name(info.get()));
        const int length = xcb_randr_get_output_info_name_length(info.get());
        // The RandR name is not NUL-terminated, so only its first eight bytes are compared, and
        // only when it is that long: XWAYLAND0 matches, a four-byte name does not.
        if (length >= 8 && std::strncmp(name, "XWAYLAND", 8) == 0)
            return true;
    }
    return false;
}

} // namespace

X11DisplayCheck X11DisplayCheck::run()
{
    X11DisplayCheck check;
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) {
        check.reason = QStringLiteral("DISPLAY is not set");
        return check;
    }
    // Cut to 64 characters so an overlong DISPLAY cannot bloat the log line.
    const QString name = QString::fromLocal8Bit(display).left(64);
    XcbConnection connection;
    if (!connection.isValid() || !connection.screen()) {
        // With no connection pointer there is no code to read, so the general connection error
        // stands in.
        const int code = connection.get() ? xcb_connection_has_error(connection.get()) : XCB_CONN_ERROR;
        check.reason = connectionError(code) + QStringLiteral(" (DISPLAY=") + name + QLatin1Char(')');
        return check;
    }
    if (isXwayland(connection.get(), connection.screen()->root)) {
        check.verdict = Verdict::Xwayland;
        check.reason = QStringLiteral("DISPLAY=") + name
            + QStringLiteral(" is Xwayland, which shows a Wayland desktop as black; a Wayland session casts through"
                             " the desktop portal");
        return check;
    }
    check.verdict = Verdict::Usable;
    return check;
}
