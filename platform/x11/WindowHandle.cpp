/*
 * Answers two questions about X windows: desktopWindow opens a short-lived connection of its own
 * to read the root id, while isWindowViewable asks over the caller's.
 */
#include "WindowHandle.h"

#include "XcbConnection.h"
#include "XcbReply.h"

WindowHandle desktopWindow()
{
    XcbConnection connection;
    return connection.isValid() ? connection.screen()->root : 0;
}

bool isWindowViewable(const XcbConnection &connection, WindowHandle window)
{
    xcb_connection_t *c = connection.get();
    const auto attributes = xcbReply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, window));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}
