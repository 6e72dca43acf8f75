#pragma once

#include "CaptureStatus.h"
#include "CursorOverlay.h"
#include "FrameExchange.h"
#include "PictureCopy.h"
#include "PipeWireLoop.h"
#include "ScreenSource.h"
#include "StopCheck.h"
#include "StreamCursor.h"
#include "UniqueFd.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// Takes the pictures of one screen cast stream (a PipeWire node, as the
// desktop portal hands them out) in shared memory, and gives them in the
// layout of the X11 grabbers: B, G, R and an opaque fourth byte, rows
// top-down of exactly width x 4 bytes, the pointer drawn in when the stream
// sends it as metadata; a picture is its buffer's crop region where the
// buffer has one (a window's stream: the window, at its size as it changes).
// The stream's thread copies nothing: a grab copies the picture it takes
// once, on the grabbing thread, straight from the stream's buffer, or, when
// lending and the pointer is not drawn in, lends the buffer itself. The
// compositor sends pictures only when the screen
// changes; a still screen ends a grab in a time-out and the last picture
// stays. The stream ends for good when its node leaves the server's
// registry or the stream is disconnected from it; a stream that pauses (the
// session manager restarting) is only waiting. The stream runs on a PipeWire
// thread of its own; create, use and delete the grabber on one thread.
class PipeWireGrabber : public ScreenSource
{
public:
    using Status = CaptureStatus;

    // How long grab waits for a change.
    static constexpr int WaitMs = 200;

    // remote: the portal's PipeWire connection; an invalid one means the
    // user's own server (for the compositor's own screen cast). stop, when
    // set, ends every wait early.
    PipeWireGrabber(UniqueFd remote, uint32_t node, StopCheck stop = {});
    ~PipeWireGrabber() override;
    PipeWireGrabber(const PipeWireGrabber &) = delete;
    PipeWireGrabber &operator=(const PipeWireGrabber &) = delete;

    // Asks the producer for pictures of exactly this size (call before
    // start): a virtual monitor takes its size from it. Unset, any size.
    void requestSize(const QSize &size) { m_requestedSize = size; }
    // The stream shows a region of its buffers (a window's stream, with the
    // window as each buffer's crop region): a buffer with an empty region
    // carries no picture. Call before start.
    void setCropped(bool cropped) { m_cropped = cropped; }

    // Connects to the node and waits until the stream has agreed on a
    // format. False on failure, after timeoutMs or on a stop.
    bool start(int timeoutMs);
    // The size the stream agreed on last; empty before. Pictures follow it
    // when the screen's size changes, or are its crop region.
    QSize streamSize() const;

    // Waits up to WaitMs for a new picture or a pointer move and draws the
    // pointer in. Timeout leaves the previous picture in pixels(); Ended
    // means the producer ended the stream (endReason() says how), Error that
    // the stream failed.
    Status grab() override;
    // Why the stream ended; empty while it has not.
    QString endReason() const override;
    // Null before the first picture and after swapPixels without the
    // pointer drawn in.
    const unsigned char *pixels() const override;
    QSize pixelsSize() const override { return m_pictureSize; }
    // A window's stream has the monitor's size and the window as its crop
    // region: the pictures, not the stream, have the size to encode.
    QSize size() const override { return m_pictureSize.isEmpty() ? streamSize() : m_pictureSize; }
    // Hands the picture over: without the pointer drawn in, without a copy
    // (*pixels takes it and the grabber takes *pixels' storage for its next
    // copy); with it, as a copy, since a pointer that moves before the next
    // picture is drawn again on this one.
    void swapPixels(std::vector<unsigned char> *pixels);
    // Lent, a picture without the pointer drawn in stays in the stream's
    // buffer (picture(), its stride and byte order) until release or the
    // next grab; with the pointer drawn in it is copied as before.
    void setLending(bool lend) override { m_lending = lend; }
    PictureView picture() const override;
    void release() override;
    void keep() override;
    // Drawn in, a pointer that moves makes a new picture; otherwise it is
    // only told (cursor(), the listener) and the picture stays as it was.
    void setDrawCursor(bool draw) override { m_drawCursor = draw; }
    // Called on the stream's thread with each pointer change and the
    // stream's size, so that the pointer's position reaches whoever sends it
    // without waiting for a picture. Set it before start.
    using CursorListener = std::function<void(const StreamCursor &cursor, const QSize &streamSize)>;
    void setCursorListener(CursorListener listener) { m_cursorListener = std::move(listener); }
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
    static void onRemoveBuffer(void *self, pw_buffer *buffer);
    static void onCoreError(void *self, uint32_t id, int seq, int res, const char *message);
    static const pw_registry_events *registryEvents();
    static void onGlobalRemoved(void *self, uint32_t id);
    void formatChanged(const spa_pod *param);
    void takeBuffer(pw_buffer *buffer);
    bool readCursor(spa_buffer *buffer);
    void requeueReturned();

    PipeWireLoop m_pipewire;
    UniqueFd m_remote;
    uint32_t m_node;
    StopCheck m_stop;
    CursorListener m_cursorListener;
    FrameExchange m_exchange;
    pw_stream *m_stream = nullptr;
    spa_hook m_streamListener{};
    spa_hook m_coreListener{};
    bool m_coreListening = false;
    pw_registry *m_registry = nullptr;
    spa_hook m_registryListener{};

    // The PipeWire thread's.
    PictureSource::Order m_order = PictureSource::Order::Bgr;
    QSize m_streamSize;
    bool m_wasConnected = false;
    bool m_cropped = false;
    StreamCursor m_streamCursor;

    // The grabbing thread's.
    bool m_started = false;
    QSize m_requestedSize;
    std::vector<unsigned char> m_picture;
    QSize m_pictureSize;
    // m_picture was handed away by swapPixels, or the newest picture was
    // lent instead: it is no picture to draw the pointer on.
    bool m_pictureGone = false;
    bool m_lending = false;
    // The picture lent by the exchange, if one is.
    FrameExchange::Picture m_lent;
    StreamCursor m_cursor;
    CursorOverlay m_overlay;
    bool m_drawCursor = true;
};
