#pragma once

#include <xcb/xcb.h>

// One connection to the X server, owned by one thread, closed on destruction.
class XcbConnection
{
public:
    XcbConnection();
    ~XcbConnection();
    XcbConnection(const XcbConnection &) = delete;
    XcbConnection &operator=(const XcbConnection &) = delete;

    bool isValid() const { return m_connection && !xcb_connection_has_error(m_connection); }
    xcb_connection_t *get() const { return m_connection; }
    // The default screen, null when the connection failed.
    xcb_screen_t *screen() const { return m_screen; }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_screen_t *m_screen = nullptr;
};
