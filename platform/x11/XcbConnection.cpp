/*
 * Opens the display named by DISPLAY, skipping the connect when it is unset. It picks the screen
 * by walking the setup's screen list to the number that xcb_connect reports.
 */
#include "XcbConnection.h"

#include <cstdlib>

XcbConnection::XcbConnection()
{
    if (!std::getenv("DISPLAY"))
        return;
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; it.rem && i < screenNumber; ++i)
        xcb_screen_next(&it);
    m_screen = it.rem ? it.data : nullptr;
}

XcbConnection::~XcbConnection()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}
