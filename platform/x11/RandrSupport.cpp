/*
 * Checks that the RandR extension is present, then asks for version 1.5 and accepts any reply of
 * at least 1.5.
 */
#include "RandrSupport.h"

#include "XcbReply.h"

#include <xcb/randr.h>

bool hasRandrMonitors(xcb_connection_t *c)
{
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present)
        return false;
    auto version = xcbReply(xcb_randr_query_version_reply, c, xcb_randr_query_version(c, 1, 5));
    return version && (version->major_version > 1 || version->minor_version >= 5);
}
