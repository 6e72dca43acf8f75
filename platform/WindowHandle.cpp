/*
 * Opens an X connection to fetch the default screen's root window, 0 without one.
 */
#include "WindowHandle.h"

#include "XcbConnection.h"

WindowHandle desktopWindow()
{
    XcbConnection connection;
    return connection.isValid() ? connection.screen()->root : 0;
}
