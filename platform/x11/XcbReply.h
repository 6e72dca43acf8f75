#pragma once

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

// An XCB reply owned by its holder; XCB allocates replies with malloc.
struct XcbFree
{
    void operator()(void *p) const { std::free(p); }
};

template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// Waits for a reply; an X error yields null and is dropped here, so it does
// not pile up in the connection's event queue.
template <typename Reply, typename Cookie>
XcbReply<Reply> xcbReply(Reply *(*replyFunction)(xcb_connection_t *, Cookie, xcb_generic_error_t **),
                         xcb_connection_t *c, Cookie cookie)
{
    xcb_generic_error_t *error = nullptr;
    XcbReply<Reply> reply(replyFunction(c, cookie, &error));
    std::free(error);
    return reply;
}
