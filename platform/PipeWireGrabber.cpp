/*
 * Receives a PipeWire screen-cast node on its own loop thread and hands the pictures to the
 * caller's thread through a FrameExchange. start() connects with the remote fd, creates an input
 * stream offering a format, and blocks until the stream agrees on one. formatChanged then asks for
 * buffers and metadata. On the loop, onProcess keeps only the newest filled buffer, copies it into
 * the exchange and hands every buffer straight back. grab() takes the latest picture and pointer,
 * painting the pointer in when asked, and pixels() exposes the result until the next grab.
 */
#include "PipeWireGrabber.h"

#include "PipeWireParams.h"
#include "QsLog.h"

#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>

namespace {

// Largest width or height accepted from the stream; anything larger fails it.
constexpr int MaxSide = 16384;

} // namespace

const pw_stream_events *PipeWireGrabber::streamEvents()
{
    // Built once and kept static, because the listener hook holds this pointer for as long as it
    // stays attached.
    static const pw_stream_events events = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = &PipeWireGrabber::onStateChanged;
        e.param_changed = &PipeWireGrabber::onParamChanged;
        e.process = &PipeWireGrabber::onProcess;
        return e;
    }();
    return &events;
}

const pw_core_events *PipeWireGrabber::coreEvents()
{
    static const pw_core_events events = [] {
        pw_core_events e{};
        e.version = PW_VERSION_CORE_EVENTS;
        e.error = &PipeWireGrabber::onCoreError;
        return e;
    }();
    return &events;
}

PipeWireGrabber::PipeWireGrabber(UniqueFd remote, uint32_t node, StopCheck stop)
    : m_remote(std::move(remote))
    , m_node(node)
    , m_stop(std::move(stop))
{
}

// The loop stops first, so no callback runs while the stream goes.
PipeWireGrabber::~PipeWireGrabber()
{
    m_pipewire.stop();
    if (m_stream) {
        spa_hook_remove(&m_streamListener);
        pw_stream_destroy(m_stream);
    }
    // The core listener exists only if start() got past the connection.
    if (m_coreListening)
        spa_hook_remove(&m_coreListener);
}

bool PipeWireGrabber::start(int timeoutMs)
{
    // A second call repeats the first result: true once started, false if a stream exists that
    // never agreed on a format; m_remote is already moved out.
    if (m_started || m_stream)
        return m_started;
    if (!m_pipewire.connect(std::move(m_remote))) {
        QLOG_WARN() << "PipeWire: no connection to the server";
        return false;
    }
    {
        // Held while the core and stream are set up, because callbacks on them run on the loop
        // thread.
        PipeWireLoop::Lock lock(m_pipewire);
        pw_core_add_listener(m_pipewire.core(), &m_coreListener, coreEvents(), this);
        m_coreListening = true;
        pw_properties *properties = pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                      PW_KEY_MEDIA_ROLE, "Screen", nullptr);
        m_stream = pw_stream_new(m_pipewire.core(), "castwell-screen", properties);
        if (!m_stream)
            return false;
        pw_stream_add_listener(m_stream, &m_streamListener, streamEvents(), this);
        // Stack room for the format pod; a null pod from enumFormat counts as failure below.
        uint8_t room[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(room, sizeof room);
        const spa_pod *params[] = {
            PipeWireParams::enumFormat(&builder, m_requestedSize.width(), m_requestedSize.height())};
        const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS);
        // On failure the stream stays in m_stream for the destructor to remove, and a later
        // start() returns false at once.
        if (!params[0] || pw_stream_connect(m_stream, PW_DIRECTION_INPUT, m_node, flags, params, 1) < 0) {
            QLOG_WARN() << "PipeWire: cannot connect to node" << m_node;
            return false;
        }
    }
    QSize size;
    // Blocks the caller until formatChanged sets the size, the stream fails, the stop check fires
    // or timeoutMs passes.
    const FrameExchange::Wait wait = m_exchange.waitForFormat(&size, timeoutMs, m_stop);
    if (wait != FrameExchange::Wait::Changed) {
        // Logged as the Wait value: 1 timed out, 2 stopped, 3 failed.
        QLOG_WARN() << "PipeWire: node" << m_node << "agreed on no format," << int(wait);
        return false;
    }
    m_started = true;
    return true;
}

QSize PipeWireGrabber::streamSize() const
{
    return m_exchange.format();
}

// Runs on the loop thread. An error always fails the exchange. UNCONNECTED fails it only after
// PAUSED or STREAMING was reached, so an unconnected state before that is ignored.
void PipeWireGrabber::onStateChanged(void *self, pw_stream_state, pw_stream_state state, const char *error)
{
    auto *grabber = static_cast<PipeWireGrabber *>(self);
    switch (state) {
    case PW_STREAM_STATE_ERROR:
        QLOG_WARN() << "PipeWire: stream failed:" << (error ? error : "");
        grabber->m_exchange.setFailed();
        break;
    case PW_STREAM_STATE_UNCONNECTED:
        // The node went away (the session ended) after we were on it.
        if (grabber->m_wasConnected)
            grabber->m_exchange.setFailed();
        break;
    case PW_STREAM_STATE_PAUSED:
    case PW_STREAM_STATE_STREAMING:
        grabber->m_wasConnected = true;
        break;
    case PW_STREAM_STATE_CONNECTING:
        break;
    }
}

void PipeWireGrabber::onCoreError(void *self, uint32_t id, int, int res, const char *message)
{
    // Errors on other proxies are ignored; only errors on the core object fail the stream.
    if (id != PW_ID_CORE)
        return;
    QLOG_WARN() << "PipeWire: server error" << res << (message ? message : "");
    static_cast<PipeWireGrabber *>(self)->m_exchange.setFailed();
}

void PipeWireGrabber::onParamChanged(void *self, uint32_t id, const spa_pod *param)
{
    // Only a non-null format param is handled; a null one is ignored.
    if (id == SPA_PARAM_Format && param)
        static_cast<PipeWireGrabber *>(self)->formatChanged(param);
}

void PipeWireGrabber::formatChanged(const spa_pod *param)
{
    spa_video_info_raw info{};
    // An unparsable format changes nothing: no failure, no new size.
    if (spa_format_video_raw_parse(param, &info) < 0)
        return;
    // The x and A variants map to the same byte order; the fourth byte is not told apart here.
    switch (info.format) {
    case SPA_VIDEO_FORMAT_BGRx:
    case SPA_VIDEO_FORMAT_BGRA:
        m_order = PictureSource::Order::Bgr;
        break;
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA:
        m_order = PictureSource::Order::Rgb;
        break;
    default:
        QLOG_WARN() << "PipeWire: the stream chose a format we did not offer," << int(info.format);
        m_exchange.setFailed();
        return;
    }
    // Example: 3840x2160 passes, while 0x1080 or 20000x1000 fails the stream.
    if (info.size.width == 0 || info.size.height == 0 || info.size.width > uint32_t(MaxSide)
        || info.size.height > uint32_t(MaxSide)) {
        m_exchange.setFailed();
        return;
    }
    m_streamSize = QSize(int(info.size.width), int(info.size.height));
    QLOG_INFO() << "PipeWire: node" << m_node << "sends" << m_streamSize << "format" << int(info.format);

    uint8_t room[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(room, sizeof room);
    const spa_pod *params[] = {PipeWireParams::buffers(&builder), PipeWireParams::headerMeta(&builder),
                               PipeWireParams::cropMeta(&builder), PipeWireParams::cursorMeta(&builder)};
    // If any pod did not fit, no buffers are requested and setFormat never runs, so start() waits
    // until its timeout.
    for (const spa_pod *p : params) {
        if (!p)
            return;
    }
    pw_stream_update_params(m_stream, params, sizeof params / sizeof params[0]);
    // Wakes start(), which is waiting in waitForFormat.
    m_exchange.setFormat(m_streamSize);
}

// Only the newest picture is worth a copy; the pointer is read from every
// buffer, since a new pointer image comes once and may sit in an older one.
void PipeWireGrabber::onProcess(void *self)
{
    auto *grabber = static_cast<PipeWireGrabber *>(self);
    pw_buffer *newest = nullptr;
    bool cursorChanged = false;
    // Drains every queued buffer; all but the newest filled one go straight back to the stream.
    while (pw_buffer *buffer = pw_stream_dequeue_buffer(grabber->m_stream)) {
        cursorChanged |= grabber->readCursor(buffer->buffer);
        const spa_chunk *chunk = buffer->buffer->n_datas > 0 ? buffer->buffer->datas[0].chunk : nullptr;
        // A buffer without picture data brings only a pointer change.
        if (chunk && chunk->size > 0 && !(chunk->flags & SPA_CHUNK_FLAG_CORRUPTED)) {
            // An older filled buffer goes back unread once a newer one arrives.
            if (newest)
                pw_stream_queue_buffer(grabber->m_stream, newest);
            newest = buffer;
        } else {
            pw_stream_queue_buffer(grabber->m_stream, buffer);
        }
    }
    // Put once per batch, after every buffer's pointer was read.
    if (cursorChanged)
        grabber->m_exchange.putCursor(grabber->m_streamCursor);
    if (newest) {
        grabber->readPicture(newest->buffer);
        // Queued back only after readPicture has copied its data into the exchange.
        pw_stream_queue_buffer(grabber->m_stream, newest);
    }
}

bool PipeWireGrabber::readCursor(spa_buffer *buffer)
{
    const spa_meta *meta = spa_buffer_find_meta(buffer, SPA_META_Cursor);
    // A meta block too small for the cursor header is ignored.
    if (!meta || meta->size < sizeof(spa_meta_cursor))
        return false;
    // A true result makes onProcess hand the pointer to the exchange.
    return m_streamCursor.update(*static_cast<const spa_meta_cursor *>(meta->data), meta->size);
}

bool PipeWireGrabber::readPicture(spa_buffer *buffer)
{
    const auto *header =
        static_cast<const spa_meta_header *>(spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
    // A picture flagged corrupted is dropped, and the exchange keeps the previous one.
    if (header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED))
        return false;
    const spa_data &data = buffer->datas[0];
    if (!data.data || data.maxsize == 0 || m_streamSize.isEmpty())
        return false;
    PictureSource source;
    source.data = static_cast<const unsigned char *>(data.data);
    source.bytes = data.maxsize;
    // The modulo keeps the offset inside the mapped data: offset 8,294,500 with maxsize 8,294,400
    // starts at 100.
    source.offset = data.chunk->offset % data.maxsize;
    source.stride = data.chunk->stride;
    source.width = m_streamSize.width();
    source.height = m_streamSize.height();
    source.order = m_order;
    // A stride of zero or less falls back to packed rows: width 1920 gives 7,680 bytes.
    if (source.stride <= 0)
        source.stride = source.width * 4;

    QRect crop;
    const auto *region =
        static_cast<const spa_meta_region *>(spa_buffer_find_meta_data(buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
    // The crop is used only when the region meta is present and valid; otherwise an empty QRect
    // goes to pictureArea.
    if (region && spa_meta_region_is_valid(region))
        crop = QRect(region->region.position.x, region->region.position.y, int(region->region.size.width),
                     int(region->region.size.height));
    const QRect area = pictureArea(source, crop);
    // When pictureFits refuses the area nothing is put, and the previous picture stays.
    if (!pictureFits(source, area))
        return false;
    // The copy runs under the exchange's mutex, straight into its buffer.
    m_exchange.putPicture(area.size(), [&](unsigned char *dest) { copyPicture(source, area, dest); });
    return true;
}

PipeWireGrabber::Status PipeWireGrabber::grab()
{
    // Without a successful start() there is no stream to read.
    if (!m_started)
        return Status::Error;
    // With drawing off, m_overlay.restore runs on the held picture before take may swap it out.
    if (!m_drawCursor)
        m_overlay.restore(m_picture.data(), m_pictureSize);
    bool newPicture = false;
    switch (m_exchange.take(&m_picture, &m_pictureSize, &newPicture, &m_cursor, WaitMs, m_stop)) {
    case FrameExchange::Wait::Changed:
        break;
    case FrameExchange::Wait::TimedOut:
    // A stop reads as a time-out: the held picture stays for the caller to send again.
    case FrameExchange::Wait::Stopped:
        return Status::Timeout;
    case FrameExchange::Wait::Failed:
        return Status::Error;
    }
    // A new picture drops the overlay's state, which belonged to the previous picture.
    if (newPicture)
        m_overlay.forget();
    if (m_drawCursor)
        m_overlay.paint(m_picture.data(), m_pictureSize, m_cursor);
    return Status::Ok;
}

const unsigned char *PipeWireGrabber::pixels() const
{
    // Null until the first picture was taken; otherwise the held picture, valid until the next
    // grab() swaps it.
    return m_pictureSize.isEmpty() ? nullptr : m_picture.data();
}
