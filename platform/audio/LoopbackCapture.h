#pragma once

#include <QByteArray>
#include <QString>

class PulseMainLoop;
struct pa_stream;

// Records what an output device plays, from its monitor source: interleaved
// 32-bit float samples at the device's rate and channel count, in fragments
// of about FragmentMs.
class LoopbackCapture
{
public:
    explicit LoopbackCapture(PulseMainLoop &pulse);
    ~LoopbackCapture();
    LoopbackCapture(const LoopbackCapture &) = delete;
    LoopbackCapture &operator=(const LoopbackCapture &) = delete;

    bool open(const QString &monitorSource, int sampleRate, int channels);
    void close();

    // Moves the next waiting fragment into packet: its size in bytes, 0 when
    // nothing is waiting, -1 when the stream has failed.
    int read(QByteArray *packet);

    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    static constexpr int BitsPerSample = 32;
    static constexpr int FragmentMs = 10;

private:
    static void onStreamState(pa_stream *stream, void *user);

    PulseMainLoop &m_pulse;
    pa_stream *m_stream = nullptr;
    int m_sampleRate = 0;
    int m_channels = 0;
};
