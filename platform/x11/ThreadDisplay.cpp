/*
 * Answers per-frame questions about the X display over one connection kept per thread:
 * threadConnection makes it on the thread's first use and replaces it once it has failed, and each
 * ThreadDisplay holds a reference to it. Window size and viewability each send a request and wait
 * for the reply.
 */
#include "ThreadDisplay.h"

#include "XcbConnection.h"
#include "XcbReply.h"

#include <memory>

namespace {

const XcbConnection &threadConnection()
{
    thread_local std::unique_ptr<XcbConnection> connection;
    // Validity is checked only here, when a ThreadDisplay is made, so a connection that breaks
    // later stays in use until the next construction on that thread.
    if (!connection || !connection->isValid())
        connection = std::make_unique<XcbConnection>();
    return *connection;
}

} // namespace

ThreadDisplay::ThreadDisplay()
    : m_connection(threadConnection())
{
}

bool ThreadDisplay::isValid() const
{
    return m_connection.isValid();
}

Monitors ThreadDisplay::monitors() const
{
    return Monitors(m_connection);
}

bool ThreadDisplay::isDesktop(WindowHandle window) const
{
    return window == m_connection.screen()->root;
}

QSize ThreadDisplay::windowSize(WindowHandle window) const
{
    xcb_connection_t *c = m_connection.get();
    auto geometry = xcbReply(xcb_get_geometry_reply, c, xcb_get_geometry(c, window));
    return geometry ? QSize(geometry->width, geometry->height) : QSize(0, 0);
}

bool ThreadDisplay::isViewable(WindowHandle window) const
{
    return isWindowViewable(m_connection, window);
}
