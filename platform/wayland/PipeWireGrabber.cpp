#include "PipeWireGrabber.h"

#include "BufferPicture.h"
#include "PipeWireParams.h"
#include "QsLog.h"

#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>

#include <optional>

namespace {

constexpr int MaxSide = 16384;

} // namespace

const pw_stream_events *PipeWireGrabber::streamEvents()
{
    static const pw_stream_events events = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = &PipeWireGrabber::onStateChanged;
        e.param_changed = &PipeWireGrabber::onParamChanged;
        e.process = &PipeWireGrabber::onProcess;
        e.remove_buffer = &PipeWireGrabber::onRemoveBuffer;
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

const pw_registry_events *PipeWireGrabber::registryEvents()
{
    static const pw_registry_events events = [] {
        pw_registry_events e{};
        e.version = PW_VERSION_REGISTRY_EVENTS;
        e.global_remove = &PipeWireGrabber::onGlobalRemoved;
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

// The loop stops first, so no callback runs while the stream goes; a lent
// buffer goes back before, since the stream's end waits for it.
PipeWireGrabber::~PipeWireGrabber()
{
    m_exchange.giveBack();
    m_pipewire.stop();
    if (m_stream) {
        spa_hook_remove(&m_streamListener);
        pw_stream_destroy(m_stream);
    }
    if (m_registry) {
        spa_hook_remove(&m_registryListener);
        pw_proxy_destroy(reinterpret_cast<pw_proxy *>(m_registry));
    }
    if (m_coreListening)
        spa_hook_remove(&m_coreListener);
}

bool PipeWireGrabber::start(int timeoutMs)
{
    if (m_started || m_stream)
        return m_started;
    if (!m_pipewire.connect(std::move(m_remote))) {
        QLOG_WARN() << "PipeWire: no connection to the server";
        return false;
    }
    {
        PipeWireLoop::Lock lock(m_pipewire);
        pw_core_add_listener(m_pipewire.core(), &m_coreListener, coreEvents(), this);
        m_coreListening = true;
        // A node that goes (the compositor ended the cast) leaves the stream
        // paused, not failed: only the registry says it is gone.
        m_registry = pw_core_get_registry(m_pipewire.core(), PW_VERSION_REGISTRY, 0);
        if (m_registry)
            pw_registry_add_listener(m_registry, &m_registryListener, registryEvents(), this);
        pw_properties *properties = pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                      PW_KEY_MEDIA_ROLE, "Screen", nullptr);
        m_stream = pw_stream_new(m_pipewire.core(), "castwell-screen", properties);
        if (!m_stream)
            return false;
        pw_stream_add_listener(m_stream, &m_streamListener, streamEvents(), this);
        uint8_t room[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(room, sizeof room);
        const spa_pod *params[] = {
            PipeWireParams::enumFormat(&builder, m_requestedSize.width(), m_requestedSize.height())};
        const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS);
        if (!params[0] || pw_stream_connect(m_stream, PW_DIRECTION_INPUT, m_node, flags, params, 1) < 0) {
            QLOG_WARN() << "PipeWire: cannot connect to node" << m_node;
            return false;
        }
    }
    QSize size;
    const FrameExchange::Wait wait = m_exchange.waitForFormat(&size, timeoutMs, m_stop);
    if (wait != FrameExchange::Wait::Changed) {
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

void PipeWireGrabber::onStateChanged(void *self, pw_stream_state, pw_stream_state state, const char *error)
{
    auto *grabber = static_cast<PipeWireGrabber *>(self);
    switch (state) {
    case PW_STREAM_STATE_ERROR:
        QLOG_WARN() << "PipeWire: stream failed:" << (error ? error : "");
        grabber->m_exchange.setFailed();
        break;
    case PW_STREAM_STATE_UNCONNECTED:
        // Disconnected from the node after we were on it: nothing comes again.
        if (grabber->m_wasConnected)
            grabber->m_exchange.setEnded("the stream was disconnected from its node");
        break;
    // Paused is also where a stream waits while the session manager
    // restarts and links it again.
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
    if (id != PW_ID_CORE)
        return;
    QLOG_WARN() << "PipeWire: server error" << res << (message ? message : "");
    static_cast<PipeWireGrabber *>(self)->m_exchange.setFailed();
}

void PipeWireGrabber::onGlobalRemoved(void *self, uint32_t id)
{
    auto *grabber = static_cast<PipeWireGrabber *>(self);
    if (id != grabber->m_node)
        return;
    QLOG_INFO() << "PipeWire: node" << id << "was removed";
    grabber->m_exchange.setEnded("the stream's node was removed");
}

void PipeWireGrabber::onParamChanged(void *self, uint32_t id, const spa_pod *param)
{
    if (id == SPA_PARAM_Format && param)
        static_cast<PipeWireGrabber *>(self)->formatChanged(param);
}

void PipeWireGrabber::formatChanged(const spa_pod *param)
{
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0)
        return;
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
    for (const spa_pod *p : params) {
        if (!p)
            return;
    }
    pw_stream_update_params(m_stream, params, sizeof params / sizeof params[0]);
    m_exchange.setFormat(m_streamSize);
}

// Only the newest picture is offered to the taker, which copies it if it
// takes it; the pointer is read from every buffer, since a new pointer image
// comes once and may sit in an older one.
void PipeWireGrabber::onProcess(void *self)
{
    auto *grabber = static_cast<PipeWireGrabber *>(self);
    // What the taker is done with goes back first: the compositor drops a
    // picture it finds no free buffer for.
    for (FrameExchange::Buffer done : grabber->m_exchange.returned())
        pw_stream_queue_buffer(grabber->m_stream, static_cast<pw_buffer *>(done));
    pw_buffer *newest = nullptr;
    std::optional<BufferPicture> picture;
    bool cursorChanged = false;
    while (pw_buffer *buffer = pw_stream_dequeue_buffer(grabber->m_stream)) {
        cursorChanged |= grabber->readCursor(buffer->buffer);
        // A buffer without a picture brings only a pointer change, or nothing.
        std::optional<BufferPicture> found =
            BufferPicture::of(*buffer->buffer, grabber->m_streamSize, grabber->m_order, grabber->m_cropped);
        if (found) {
            if (newest)
                pw_stream_queue_buffer(grabber->m_stream, newest);
            newest = buffer;
            picture = found;
        } else {
            pw_stream_queue_buffer(grabber->m_stream, buffer);
        }
    }
    if (cursorChanged) {
        grabber->m_exchange.putCursor(grabber->m_streamCursor);
        if (grabber->m_cursorListener)
            grabber->m_cursorListener(grabber->m_streamCursor, grabber->m_streamSize);
    }
    if (!newest)
        return;
    const FrameExchange::Picture offered{newest, picture->source, picture->area};
    if (FrameExchange::Buffer replaced = grabber->m_exchange.putPicture(offered))
        pw_stream_queue_buffer(grabber->m_stream, static_cast<pw_buffer *>(replaced));
}

// New buffers (a new format) or the stream's end: the memory goes when this
// returns, so the taker must be done with it.
void PipeWireGrabber::onRemoveBuffer(void *self, pw_buffer *buffer)
{
    static_cast<PipeWireGrabber *>(self)->m_exchange.forget(buffer);
}

bool PipeWireGrabber::readCursor(spa_buffer *buffer)
{
    const spa_meta *meta = spa_buffer_find_meta(buffer, SPA_META_Cursor);
    if (!meta || meta->size < sizeof(spa_meta_cursor))
        return false;
    return m_streamCursor.update(*static_cast<const spa_meta_cursor *>(meta->data), meta->size);
}

PipeWireGrabber::Status PipeWireGrabber::grab()
{
    if (!m_started)
        return Status::Error;
    if (!m_drawCursor)
        m_overlay.restore(m_picture.data(), m_pictureSize);
    // What was lent goes back first: while a buffer is lent, the stream's
    // thread may wait for it holding the loop's lock (onRemoveBuffer), so
    // the loop's lock is never asked for with a buffer lent.
    release();
    const bool lend = m_lending && !m_drawCursor;
    bool newPicture = false;
    const FrameExchange::Wait wait = lend
        ? m_exchange.borrow(&m_lent, &newPicture, &m_cursor, false, WaitMs, m_stop)
        : m_exchange.take(&m_picture, &m_pictureSize, &newPicture, &m_cursor, m_drawCursor, WaitMs, m_stop);
    // Only a picture taken brings a buffer back (the copied one).
    if (!lend && wait == FrameExchange::Wait::Changed)
        requeueReturned();
    switch (wait) {
    case FrameExchange::Wait::Changed:
        break;
    case FrameExchange::Wait::TimedOut:
    case FrameExchange::Wait::Stopped:
        return Status::Timeout;
    case FrameExchange::Wait::Ended:
        return Status::Ended;
    case FrameExchange::Wait::Failed:
        return Status::Error;
    }
    if (newPicture) {
        m_overlay.forget();
        m_pictureGone = lend;
        if (lend)
            m_pictureSize = m_lent.area.size();
    }
    if (m_drawCursor) {
        // A picture handed away leaves none to draw the pointer on until
        // the next one comes.
        if (m_pictureGone)
            return Status::Timeout;
        m_overlay.paint(m_picture.data(), m_pictureSize, m_cursor);
    }
    return Status::Ok;
}

PictureView PipeWireGrabber::picture() const
{
    if (m_lent.buffer)
        return PictureView::of(m_lent.source, m_lent.area);
    return PictureView::tight(pixels(), m_pictureSize);
}

void PipeWireGrabber::keep()
{
    if (!m_lent.buffer)
        return;
    m_picture.resize(size_t(m_lent.area.width()) * size_t(m_lent.area.height()) * 4);
    m_pictureGone = !copyPicture(m_lent.source, m_lent.area, m_picture.data());
    release();
}

void PipeWireGrabber::release()
{
    if (!m_lent.buffer)
        return;
    m_lent = FrameExchange::Picture();
    m_exchange.giveBack();
    requeueReturned();
}

// The buffer copied or given back goes back to the stream at once, not at
// the stream's next picture: the compositor chooses how many buffers a
// stream has, and with two, one pending and one read, it has none left to
// draw the next picture in, so no next picture would come to give them
// back. Under the loop's lock, so that the stream cannot take one of them
// back for good (onRemoveBuffer) between the exchange's answer and the
// queueing.
void PipeWireGrabber::requeueReturned()
{
    PipeWireLoop::Lock lock(m_pipewire);
    for (FrameExchange::Buffer done : m_exchange.returned())
        pw_stream_queue_buffer(m_stream, static_cast<pw_buffer *>(done));
}

void PipeWireGrabber::swapPixels(std::vector<unsigned char> *pixels)
{
    // Drawn in, a pointer that moves is drawn again on this picture: it
    // stays here, and the taker gets a copy.
    if (m_drawCursor) {
        *pixels = m_picture;
        return;
    }
    m_picture.swap(*pixels);
    m_overlay.forget();
    m_pictureGone = true;
}

QString PipeWireGrabber::endReason() const
{
    const char *why = m_exchange.endReason();
    return why ? QString::fromLatin1(why) : QString();
}

const unsigned char *PipeWireGrabber::pixels() const
{
    return m_pictureSize.isEmpty() || m_pictureGone ? nullptr : m_picture.data();
}
