/*
 * Opens a record stream on a monitor source and hands out its fragments. open blocks under the
 * loop lock until the stream is ready, with the state callback waking it; read then takes one
 * fragment per call without blocking. close detaches the callback before releasing the stream, so
 * no callback reaches a closed capture.
 */
#include "LoopbackCapture.h"

#include "PulseMainLoop.h"
#include "QsLog.h"

#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

LoopbackCapture::LoopbackCapture(PulseMainLoop &pulse)
    : m_pulse(pulse)
{
}

LoopbackCapture::~LoopbackCapture()
{
    close();
}

bool LoopbackCapture::open(const QString &monitorSource, int sampleRate, int channels)
{
    // Reopening drops any earlier stream first.
    close();
    if (sampleRate <= 0 || channels <= 0 || channels > int(PA_CHANNELS_MAX))
        return false;
    pa_sample_spec format;
    format.format = PA_SAMPLE_FLOAT32LE;
    format.rate = quint32(sampleRate);
    format.channels = quint8(channels);
    pa_channel_map map;
    pa_channel_map_init_auto(&map, format.channels, PA_CHANNEL_MAP_DEFAULT);

    PulseMainLoop::Lock lock(m_pulse);
    m_stream = pa_stream_new(m_pulse.context(), "Castwell loopback", &format, &map);
    if (!m_stream)
        return false;
    pa_stream_set_state_callback(m_stream, &LoopbackCapture::onStreamState, this);
    // Small fragments keep the latency low; the server lowers the device's
    // own latency to match.
    pa_buffer_attr attr;
    attr.maxlength = quint32(-1);
    attr.tlength = quint32(-1);
    attr.prebuf = quint32(-1);
    attr.minreq = quint32(-1);
    // 10 ms of 32-bit floats: at 48000 Hz in stereo that is 480 frames × 2 channels × 4 bytes =
    // 3840 bytes per fragment; quint32(-1) leaves the other sizes to the server.
    attr.fragsize = quint32(pa_usec_to_bytes(FragmentMs * PA_USEC_PER_MSEC, &format));
    const QByteArray source = monitorSource.toUtf8();
    // DONT_MOVE keeps the stream on this monitor source instead of letting the server move it to
    // another device.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(m_stream, source.constData(), &attr, flags) < 0) {
        QLOG_WARN() << "Loopback capture failed:" << pa_strerror(pa_context_errno(m_pulse.context()));
        pa_stream_unref(m_stream);
        m_stream = nullptr;
        return false;
    }
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state)) {
            QLOG_WARN() << "Loopback capture failed:" << pa_strerror(pa_context_errno(m_pulse.context()));
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
            return false;
        }
        // Releases the lock while waiting, so the loop thread can advance the stream.
        pa_threaded_mainloop_wait(m_pulse.loop());
    }
    m_sampleRate = sampleRate;
    m_channels = channels;
    return true;
}

void LoopbackCapture::close()
{
    if (!m_stream)
        return;
    PulseMainLoop::Lock lock(m_pulse);
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

int LoopbackCapture::read(QByteArray *packet)
{
    packet->clear();
    if (!m_stream)
        return -1;
    PulseMainLoop::Lock lock(m_pulse);
    for (;;) {
        if (pa_stream_get_state(m_stream) != PA_STREAM_READY)
            return -1;
        const void *data = nullptr;
        size_t bytes = 0;
        // Peek exposes the next fragment without copying it; it must be dropped before the next
        // peek.
        if (pa_stream_peek(m_stream, &data, &bytes) < 0)
            return -1;
        if (bytes == 0)
            return 0;
        // A hole (data lost by the server) carries no samples: skip it.
        if (data)
            packet->append(static_cast<const char *>(data), int(bytes));
        // After a hole the loop peeks again instead of returning, so a hole alone yields no
        // packet.
        pa_stream_drop(m_stream);
        if (data)
            return packet->size();
    }
}

void LoopbackCapture::onStreamState(pa_stream *, void *user)
{
    static_cast<LoopbackCapture *>(user)->m_pulse.signal();
}
