#pragma once

#include "CursorOverlay.h"
#include "FrameExchange.h"
#include "PictureCopy.h"
#include "PipeWireLoop.h"
#include "StreamCursor.h"
#include "UniqueFd.h"

#include <QSize>

#include <cstdint>
#include <functional>
#include <vector>

// Takes the pictures of one screen cast stream (a PipeWire node, as the
// desktop portal hands them out) in shared memory, and gives them in the
// layout of the X11 grabbers: B, G, R and an opaque fourth byte, rows
// top-down of exactly width x 4 bytes, the pointer drawn in when the stream
// sends it as metadata. The compositor sends pictures only when the screen
// changes; a still screen ends a grab in a time-out and the last picture
// stays. The stream runs on a PipeWire thread of its own; create, use and
// delete the grabber on one thread.
class PipeWireGrabber
{
public:
    enum class Status { Ok = 0, Timeout = 1, Error = 2 };
    using StopCheck = std::function<bool()>;

    // How long grab waits for a change.
    static constexpr int WaitMs = 200;

    // remote: the portal's PipeWire connection; an invalid one means the
    // user's own server (for the compositor's own screen cast). stop, when
    // set, ends every wait early.
    PipeWireGrabber(UniqueFd remote, uint32_t node, StopCheck stop = {});
    ~PipeWireGrabber();
    PipeWireGrabber(const PipeWireGrabber &) = delete;
    PipeWireGrabber &operator=(const PipeWireGrabber &) = delete;

    // Asks the producer for pictures of exactly this size (call before
    // start): a virtual monitor takes its size from it. Unset, any size.
    void requestSize(const QSize &size) { m_requestedSize = size; }

    // Connects to the node and waits until the stream has agreed on a
    // format. False on failure, after timeoutMs or on a stop.
    bool start(int timeoutMs);
    // The size the stream agreed on last; empty before. Pictures follow it
    // when the screen's size changes.
    QSize streamSize() const;

    // Waits up to WaitMs for a new picture or a pointer move and draws the
    // pointer in. Timeout leaves the previous picture in pixels(); Error
    // means the stream has gone.
    Status grab();
    const unsigned char *pixels() const;
    QSize pixelsSize() const { return m_pictureSize; }
    void setDrawCursor(bool draw) { m_drawCursor = draw; }
    // The pointer as the last grab saw it, drawn in or not.
    const StreamCursor &cursor() const { return m_cursor; }
    // Pictures the stream has delivered, taken or not.
    uint64_t picturesReceived() const { return m_exchange.picturesPut(); }

private:
    static const pw_stream_events *streamEvents();
    static const pw_core_events *coreEvents();
    static void onStateChanged(void *self, pw_stream_state old, pw_stream_state state, const char *error);
    static void onParamChanged(void *self, uint32_t id, const spa_pod *param);
    static void onProcess(void *self);
    static void onCoreError(void *self, uint32_t id, int seq, int res, const char *message);
    void formatChanged(const spa_pod *param);
    void takeBuffer(pw_buffer *buffer);
    bool readCursor(spa_buffer *buffer);
    bool readPicture(spa_buffer *buffer);

    PipeWireLoop m_pipewire;
    UniqueFd m_remote;
    uint32_t m_node;
    StopCheck m_stop;
    FrameExchange m_exchange;
    pw_stream *m_stream = nullptr;
    spa_hook m_streamListener{};
    spa_hook m_coreListener{};
    bool m_coreListening = false;

    // The PipeWire thread's.
    PictureSource::Order m_order = PictureSource::Order::Bgr;
    QSize m_streamSize;
    bool m_wasConnected = false;
    StreamCursor m_streamCursor;

    // The grabbing thread's.
    bool m_started = false;
    QSize m_requestedSize;
    std::vector<unsigned char> m_picture;
    QSize m_pictureSize;
    StreamCursor m_cursor;
    CursorOverlay m_overlay;
    bool m_drawCursor = true;
};
