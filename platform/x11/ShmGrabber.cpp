/*
 * Captures a rectangle of the X root window into a shared-memory segment, waiting for damage or
 * pointer changes before each capture after the first. Initialisation runs on first use and
 * creates a damage object on the root, an XFixes region that receives the damaged parts, and
 * cursor notifications. grab(area) either consumes the pending flag set at construction or waits
 * in waitForChange, then reads the image and paints the cursor straight into the segment. The
 * parameterless grab measures the chosen monitor on each call, and getFrame copies the picture out
 * with the fourth byte made opaque.
 */
#include "ShmGrabber.h"

#include "CursorImage.h"
#include "PixelLayout.h"
#include "QsLog.h"
#include "ShmSegment.h"
#include "XcbReply.h"

#include <xcb/damage.h>

#include <poll.h>

#include <algorithm>
#include <chrono>

namespace {

// Pointer moves make no damage; while the pointer is drawn it is polled this often.
constexpr int PointerPollMs = 10;

// Reads libxcb's cached extension data. The optional out-parameter receives the first event code,
// to which the extension's event numbers are added.
bool extensionPresent(xcb_connection_t *c, xcb_extension_t *id, uint8_t *firstEvent = nullptr)
{
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, id);
    if (!ext || !ext->present)
        return false;
    if (firstEvent)
        *firstEvent = ext->first_event;
    return true;
}

bool initializeDamage(xcb_connection_t *c)
{
    // DAMAGE requires its version to be negotiated before other requests; a failed query fails
    // initialisation.
    auto version = xcbReply(xcb_damage_query_version_reply, c, xcb_damage_query_version(c, 1, 1));
    return bool(version);
}

} // namespace

ShmGrabber::ShmGrabber(MonitorChoice output)
    : m_output(output)
{
}

ShmGrabber::~ShmGrabber()
{
    // Nothing was created on the server if initialisation never finished or the connection broke.
    if (!m_initialized || !m_connection.isValid())
        return;
    // The segment goes first so that its detach is queued before the damage object and region are
    // destroyed, and the flush sends all three.
    m_segment.reset();
    xcb_damage_destroy(m_connection.get(), m_damage);
    xcb_xfixes_destroy_region(m_connection.get(), m_parts);
    xcb_flush(m_connection.get());
}

bool ShmGrabber::isAvailable()
{
    XcbConnection connection;
    if (!connection.isValid())
        return false;
    xcb_connection_t *c = connection.get();
    if (!extensionPresent(c, &xcb_damage_id) || !extensionPresent(c, &xcb_xfixes_id)
        || !isBgrx32(c, connection.screen()->root_depth))
        return false;
    // A one-page probe shows whether the server can attach our memory. It is detached and freed
    // again when it goes out of scope.
    ShmSegment probe(c, 4096);
    return probe.isValid();
}

bool ShmGrabber::initialize()
{
    if (m_initialized)
        return true;
    if (!m_connection.isValid())
        return false;
    xcb_connection_t *c = m_connection.get();
    m_root = m_connection.screen()->root;
    // The pixel format is checked first because the segment is read as 4 bytes per pixel.
    if (!isBgrx32(c, m_connection.screen()->root_depth)
        || !extensionPresent(c, &xcb_damage_id, &m_damageEvent)
        || !extensionPresent(c, &xcb_xfixes_id, &m_xfixesEvent)
        || !initializeDamage(c) || !CursorImage::initialize(c))
        return false;

    m_damage = xcb_generate_id(c);
    m_parts = xcb_generate_id(c);
    const xcb_void_cookie_t damage =
        xcb_damage_create_checked(c, m_damage, m_root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    const xcb_void_cookie_t region = xcb_xfixes_create_region_checked(c, m_parts, 0, nullptr);
    xcb_xfixes_select_cursor_input(c, m_root, XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
    // Both checks are waited on only after all requests are queued, so they share one round trip.
    XcbReply<xcb_generic_error_t> damageError(xcb_request_check(c, damage));
    XcbReply<xcb_generic_error_t> regionError(xcb_request_check(c, region));
    // m_initialized stays false, so the next call tries again with new ids.
    if (damageError || regionError)
        return false;
    m_initialized = true;
    return true;
}

ShmGrabber::Status ShmGrabber::outputRect(QRect *rect)
{
    *rect = QRect();
    if (!initialize())
        return Status::Error;
    // The monitors are read afresh on each call, so a changed layout is picked up at the next
    // measure.
    const Monitors monitors(m_connection);
    const Monitor *monitor = monitors.choose(m_output);
    if (monitor)
        *rect = monitors.rootRect(*monitor);
    // A missing monitor is still Ok, with an empty rectangle.
    return m_connection.isValid() ? Status::Ok : Status::Error;
}

ShmGrabber::Status ShmGrabber::grab(const QRect &area)
{
    if (!initialize() || area.isEmpty())
        return Status::Error;
    xcb_connection_t *c = m_connection.get();
    if (m_changePending) {
        m_changePending = false;
        // Subtracting without regions discards the damage gathered so far, so the next wait starts
        // clean and no stale change ends it early.
        xcb_damage_subtract(c, m_damage, XCB_NONE, XCB_NONE);
    } else {
        const Status change = waitForChange(area);
        if (change != Status::Ok)
            return change;
    }

    // Cleared so that any failure below leaves pixels() null.
    m_pixelsSize = QSize();
    // Four bytes per pixel, computed in size_t so the product cannot overflow int.
    const size_t bytes = size_t(area.width()) * size_t(area.height()) * 4;
    if (!ensureSegment(bytes))
        return Status::Error;
    // A plane mask of ~0u takes all planes; the image lands at offset 0 of the segment.
    const xcb_shm_get_image_cookie_t image =
        xcb_shm_get_image(c, m_root, area.x(), area.y(), area.width(), area.height(), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment->id(), 0);
    // Read once so the request and its handling below follow the same choice.
    const bool drawCursor = m_drawCursor;
    xcb_xfixes_get_cursor_image_cookie_t cursorCookie{};
    if (drawCursor)
        cursorCookie = CursorImage::request(c);
    auto reply = xcbReply(xcb_shm_get_image_reply, c, image);
    if (!reply) {
        if (drawCursor)
            xcb_discard_reply(c, cursorCookie.sequence);
        return Status::Error;
    }
    // The server has written the segment before it replied and touches it
    // again only at the next request, so the pointer goes straight into it.
    if (drawCursor) {
        const CursorImage cursor(c, cursorCookie);
        if (cursor.isValid()) {
            // Remembered so pointerMoved can notice a move that leaves the area.
            m_lastPointer = cursor.position();
            // The cursor image's top-left is the position minus the hotspot, shifted into area
            // coordinates: pointer (2000,300), hotspot (4,4) and area x=1920 give (76,296).
            cursor.paint(m_segment->data(), area.size(), cursor.position() - cursor.hotspot() - area.topLeft());
        }
    }
    m_pixelsSize = area.size();
    return Status::Ok;
}

const unsigned char *ShmGrabber::pixels() const
{
    // Null after a failed grab; otherwise the start of the segment, which may be larger than the
    // picture.
    return m_pixelsSize.isEmpty() ? nullptr : m_segment->data();
}

CaptureStatus ShmGrabber::grab()
{
    QRect area;
    const Status measured = outputRect(&area);
    if (measured != Status::Ok) {
        QLOG_DEBUG() << int(measured) << "GetOutputRect...failed " << 46;
        return CaptureStatus::Error;
    }
    if (area.isEmpty())
        return CaptureStatus::Error;
    // Stored before grabbing, so size() reports the measured monitor even when the grab times out.
    m_areaSize = area.size();
    switch (grab(area)) {
    case Status::Ok:
        return CaptureStatus::Ok;
    case Status::Timeout:
        return CaptureStatus::Timeout;
    case Status::Error:
        break;
    }
    return CaptureStatus::Error;
}

ShmGrabber::Status ShmGrabber::getFrame(unsigned char *dest, const QRect &area)
{
    const Status status = grab(area);
    if (status == Status::Ok)
        copyOpaque(reinterpret_cast<const uint32_t *>(m_segment->data()), reinterpret_cast<uint32_t *>(dest),
                   area.width() * area.height());
    return status;
}

ShmGrabber::Status ShmGrabber::waitForChange(const QRect &area)
{
    using Clock = std::chrono::steady_clock;
    // A single deadline covers the whole wait, so repeated wake-ups cannot stretch it beyond
    // WaitMs.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(WaitMs);
    xcb_connection_t *c = m_connection.get();
    for (;;) {
        bool damaged = false;
        bool cursorChanged = false;
        // All queued events are drained before deciding, so several notifications count once.
        while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            // The top bit marks events sent by another client and is masked off.
            const uint8_t type = event->response_type & 0x7F;
            damaged |= type == m_damageEvent + XCB_DAMAGE_NOTIFY;
            cursorChanged |= type == m_xfixesEvent + XCB_XFIXES_CURSOR_NOTIFY;
        }
        // Checked after draining, because a broken connection also makes xcb_poll_for_event return
        // null.
        if (!m_connection.isValid())
            return Status::Error;
        // damageTouches subtracts all damage, so changes elsewhere on the root are discarded and
        // do not end the wait.
        if (damaged && damageTouches(area))
            return Status::Ok;
        if (m_drawCursor && (cursorChanged || pointerMoved(area)))
            return Status::Ok;

        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (remaining <= 0)
            return Status::Timeout;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        // While the cursor is drawn, each sleep is capped at PointerPollMs because pointer moves
        // raise no event. Otherwise it sleeps until an event arrives or the deadline passes.
        poll(&fd, 1, m_drawCursor ? std::min<int>(remaining, PointerPollMs) : int(remaining));
    }
}

bool ShmGrabber::damageTouches(const QRect &area)
{
    xcb_connection_t *c = m_connection.get();
    // Moves all accumulated damage into m_parts and clears it, which also re-arms the non-empty
    // notification.
    xcb_damage_subtract(c, m_damage, XCB_NONE, m_parts);
    auto region = xcbReply(xcb_xfixes_fetch_region_reply, c, xcb_xfixes_fetch_region(c, m_parts));
    if (!region)
        return false;
    const xcb_rectangle_t *r = xcb_xfixes_fetch_region_rectangles(region.get());
    const int n = xcb_xfixes_fetch_region_rectangles_length(region.get());
    for (int i = 0; i < n; ++i) {
        // Any overlap counts: damage at (1900,0,40x40) touches an area that starts at x=1920.
        if (area.intersects(QRect(r[i].x, r[i].y, r[i].width, r[i].height)))
            return true;
    }
    return false;
}

// A move counts when the pointer was or is over the captured area.
bool ShmGrabber::pointerMoved(const QRect &area)
{
    xcb_connection_t *c = m_connection.get();
    auto pointer = xcbReply(xcb_query_pointer_reply, c, xcb_query_pointer(c, m_root));
    if (!pointer)
        return false;
    const QPoint now(pointer->root_x, pointer->root_y);
    // m_lastPointer changes only in a grab that drew the cursor, so a move keeps counting until
    // then. The initial (-1,-1) makes any pointer inside the area count.
    return now != m_lastPointer && (area.contains(now) || area.contains(m_lastPointer));
}

bool ShmGrabber::ensureSegment(size_t bytes)
{
    // A segment is reused when it is large enough and never shrunk; a larger need replaces it.
    if (m_segment && m_segment->size() >= bytes)
        return true;
    // The old segment is dropped first, so on failure m_segment is null.
    m_segment.reset();
    auto segment = std::make_unique<ShmSegment>(m_connection.get(), bytes);
    if (!segment->isValid())
        return false;
    m_segment = std::move(segment);
    return true;
}
