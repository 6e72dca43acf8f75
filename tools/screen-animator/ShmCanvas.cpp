/*
 * Keeps one MIT-SHM segment the size of the area, at 4 bytes a pixel, and a graphics context on
 * the root window. show copies the segment to the area's place on the root and blocks on a round
 * trip. The destructor frees the context and segment and then flushes the connection. The
 * segment's size is computed in size_t so that a large area cannot overflow int.
 */
#include "ShmCanvas.h"

#include "XcbReply.h"

ShmCanvas::ShmCanvas(const XcbConnection &connection, const QRect &area)
    : m_connection(connection)
    , m_area(area)
{
    xcb_connection_t *c = connection.get();
    m_segment = std::make_unique<ShmSegment>(c, size_t(area.width()) * size_t(area.height()) * 4);
    m_gc = xcb_generate_id(c);
    const uint32_t noExposures = 0;
    // With graphics exposures off, the server sends no exposure events for the puts, and the
    // program never reads any.
    xcb_create_gc(c, m_gc, connection.screen()->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
}

ShmCanvas::~ShmCanvas()
{
    // The context is freed before the segment goes, and the flush sends the queued requests before
    // the caller may close the connection.
    xcb_free_gc(m_connection.get(), m_gc);
    m_segment.reset();
    xcb_flush(m_connection.get());
}

bool ShmCanvas::show()
{
    xcb_connection_t *c = m_connection.get();
    const xcb_screen_t *screen = m_connection.screen();
    // The whole segment, from its origin, goes to the area's top-left on the root at the root's
    // depth, with no completion event asked for.
    xcb_shm_put_image(c, screen->root, m_gc, m_area.width(), m_area.height(), 0, 0, m_area.width(),
                      m_area.height(), m_area.x(), m_area.y(), screen->root_depth, XCB_IMAGE_FORMAT_Z_PIXMAP,
                      0, m_segment->id(), 0);
    // A round trip: once answered, the server is done with the segment.
    auto focus = xcbReply(xcb_get_input_focus_reply, c, xcb_get_input_focus(c));
    // An empty reply means the connection failed, and the caller then ends with exit code 1.
    return bool(focus);
}
