/*
 * Samples the pointer over a borrowed connection. QueryPointer gives its root position, which is
 * made relative to the primary monitor. Visibility comes from whether the XFixes cursor image has
 * any pixel that is not transparent.
 */
#include "PointerState.h"

#include "CursorImage.h"
#include "Monitors.h"
#include "XcbConnection.h"
#include "XcbReply.h"

namespace {

bool fullyTransparent(xcb_connection_t *c)
{
    auto image = xcbReply(xcb_xfixes_get_cursor_image_reply, c, xcb_xfixes_get_cursor_image(c));
    if (!image)
        return false;
    const quint32 *pixels = xcb_xfixes_get_cursor_image_cursor_image(image.get());
    const int count = xcb_xfixes_get_cursor_image_cursor_image_length(image.get());
    for (int i = 0; i < count; ++i) {
        // The top byte of each ARGB pixel is alpha, and one nonzero alpha means visible. A failed
        // reply counts as not transparent.
        if (pixels[i] >> 24)
            return false;
    }
    return true;
}

} // namespace

PointerState::PointerState(const XcbConnection &connection)
    : m_connection(connection)
    , m_xfixes(connection.isValid() && CursorImage::initialize(connection.get()))
{
}

PointerSample PointerState::sample() const
{
    PointerSample s;
    if (!m_connection.isValid() || !m_connection.screen())
        return s;
    xcb_connection_t *c = m_connection.get();
    auto pointer = xcbReply(xcb_query_pointer_reply, c, xcb_query_pointer(c, m_connection.screen()->root));
    // The monitors are queried again on every sample, so layout changes show at once, at the cost
    // of extra requests.
    const Monitors monitors(m_connection);
    const Monitor *primary = monitors.primary();
    if (!pointer || !primary)
        return s;
    s.valid = true;
    s.primarySize = primary->geometry.size();
    // A pointer at root 2000,50 with the primary monitor at 1920,0 gives 80,50.
    s.position = QPoint(pointer->root_x, pointer->root_y) - monitors.rootRect(*primary).topLeft();
    // Without XFixes the pointer is always reported visible.
    s.visible = !(m_xfixes && fullyTransparent(c));
    return s;
}
