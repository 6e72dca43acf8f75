/*
 * Copies frames from the X server with plain GetImage requests: either a monitor's rectangle of
 * the root window, or a whole window through a pixmap of its own. The constructor checks the pixel
 * layout, settles the captured rectangle and, for a window, creates the pixmap and graphics
 * context. If m_area is still empty afterwards, every later grab fails. grab() hands off to
 * grabDesktop or grabWindow, and both end in copyImage, which checks the reply's length and forces
 * alpha opaque.
 */
#include "ImageGrabber.h"

#include "CursorImage.h"
#include "PixelLayout.h"
#include "XcbReply.h"

ImageGrabber::ImageGrabber(WindowHandle target, MonitorChoice desktopMonitor)
    : m_target(target)
{
    if (!m_connection.isValid())
        return;
    xcb_connection_t *c = m_connection.get();
    // The desktop is recognised only by the target being this connection's root window; any other
    // window takes the pixmap path.
    m_desktop = target == m_connection.screen()->root;
    if (m_desktop) {
        if (!isBgrx32(c, m_connection.screen()->root_depth))
            return;
        const Monitors monitors(m_connection);
        // choose() yields null when, for example, FirstNonPrimary is asked of a one-monitor
        // display; m_area then stays empty, size() reports 0 x 0 and every grab fails.
        if (const Monitor *monitor = monitors.choose(desktopMonitor))
            m_area = monitors.rootRect(*monitor);
        m_hasCursor = CursorImage::initialize(c);
        return;
    }

    auto geometry = xcbReply(xcb_get_geometry_reply, c, xcb_get_geometry(c, target));
    if (!geometry || !isBgrx32(c, geometry->depth))
        return;
    // The window is copied into a pixmap of our own first, like a screen
    // grab: that works for windows partly off screen, where a direct
    // get-image fails.
    m_pixmap = xcb_generate_id(c);
    m_gc = xcb_generate_id(c);
    // Include-inferiors makes the copy take in the window's child windows too, not only its own
    // drawing.
    const uint32_t includeInferiors = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    const xcb_void_cookie_t pixmap =
        xcb_create_pixmap_checked(c, geometry->depth, m_pixmap, target, geometry->width, geometry->height);
    const xcb_void_cookie_t gc = xcb_create_gc_checked(c, m_gc, target, XCB_GC_SUBWINDOW_MODE, &includeInferiors);
    // Both checks wait for the server; the rectangle is set only when the pixmap and the context
    // were both created, so either failure leaves grabbing disabled.
    XcbReply<xcb_generic_error_t> pixmapError(xcb_request_check(c, pixmap));
    XcbReply<xcb_generic_error_t> gcError(xcb_request_check(c, gc));
    if (!pixmapError && !gcError)
        m_area = QRect(0, 0, geometry->width, geometry->height);
}

ImageGrabber::~ImageGrabber()
{
    if (!m_connection.isValid())
        return;
    if (m_gc)
        xcb_free_gc(m_connection.get(), m_gc);
    if (m_pixmap)
        xcb_free_pixmap(m_connection.get(), m_pixmap);
    // Flushing sends the free requests now instead of leaving them in the client-side buffer.
    xcb_flush(m_connection.get());
}

bool ImageGrabber::grab(unsigned char *dest, bool drawCursor)
{
    if (m_area.isEmpty() || !m_connection.isValid())
        return false;
    return m_desktop ? grabDesktop(dest, drawCursor) : grabWindow(dest);
}

CaptureStatus ImageGrabber::grab()
{
    // Four bytes a pixel: a 1920 x 1080 area needs 8,294,400 bytes. An empty area gives an empty
    // buffer, reported as an Error without asking the server.
    m_pixels.resize(size_t(m_area.width()) * size_t(m_area.height()) * 4);
    if (m_pixels.empty())
        return CaptureStatus::Error;
    return grab(m_pixels.data(), m_drawCursor) ? CaptureStatus::Ok : CaptureStatus::Error;
}

bool ImageGrabber::grabDesktop(unsigned char *dest, bool drawCursor)
{
    xcb_connection_t *c = m_connection.get();
    const xcb_get_image_cookie_t image = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_target, m_area.x(),
                                                       m_area.y(), m_area.width(), m_area.height(), ~0u);
    // The pointer is drawn only when asked for and when XFixes cursor images were available at
    // construction.
    const bool withCursor = drawCursor && m_hasCursor;
    xcb_xfixes_get_cursor_image_cookie_t cursorCookie{};
    // The cursor request goes out before the image reply is awaited, so both travel in one round
    // trip.
    if (withCursor)
        cursorCookie = CursorImage::request(c);
    if (!copyImage(image, dest)) {
        if (withCursor)
            xcb_discard_reply(c, cursorCookie.sequence);
        return false;
    }
    if (withCursor) {
        const CursorImage cursor(c, cursorCookie);
        // The cursor position is in root coordinates; subtracting the area's top-left makes it
        // relative to the frame. A pointer at 2000,50 on a monitor at 1920,0 gives 80,50. An
        // invalid cursor maps to -1,-1, so nothing is drawn.
        const QPoint at = cursor.isValid() ? cursor.position() - m_area.topLeft() : QPoint(-1, -1);
        // Left of or above the captured monitor: nothing to draw.
        if (at.x() >= 0 && at.y() >= 0)
            cursor.paint(dest, m_area.size(), at);
    }
    return true;
}

bool ImageGrabber::grabWindow(unsigned char *dest)
{
    xcb_connection_t *c = m_connection.get();
    // Checked, so a failed copy is reported through copyError rather than as an error event.
    const xcb_void_cookie_t copy = xcb_copy_area_checked(c, m_target, m_pixmap, m_gc, 0, 0, 0, 0,
                                                          m_area.width(), m_area.height());
    const xcb_get_image_cookie_t image =
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_pixmap, 0, 0, m_area.width(), m_area.height(), ~0u);
    const bool copied = copyImage(image, dest);
    // Answered by now: the image request came after the copy.
    XcbReply<xcb_generic_error_t> copyError(xcb_request_check(c, copy));
    return copied && !copyError;
}

bool ImageGrabber::copyImage(xcb_get_image_cookie_t cookie, unsigned char *dest)
{
    xcb_connection_t *c = m_connection.get();
    auto reply = xcbReply(xcb_get_image_reply, c, cookie);
    const int pixels = m_area.width() * m_area.height();
    // The reply must hold at least width * height * 4 bytes; a shorter one fails instead of being
    // read past its end.
    if (!reply || xcb_get_image_data_length(reply.get()) < pixels * 4)
        return false;
    copyOpaque(reinterpret_cast<const uint32_t *>(xcb_get_image_data(reply.get())),
               reinterpret_cast<uint32_t *>(dest), pixels);
    return true;
}
