#pragma once

#include <QByteArray>

#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// Decodes raw AAC-ELD access units (44100 Hz, stereo, 480-sample frames)
// with libavcodec's AAC decoder, to a mono mix.
class AacEldDecoder
{
public:
    AacEldDecoder();
    ~AacEldDecoder();
    AacEldDecoder(const AacEldDecoder &) = delete;
    AacEldDecoder &operator=(const AacEldDecoder &) = delete;

    bool isOpen() const { return m_context != nullptr; }
    // Decodes one access unit; appends the samples (per channel, mixed to
    // mono) to out and returns their count, or -1 when it did not decode.
    int decode(const QByteArray &unit, std::vector<float> *out);

    // AudioSpecificConfig: ER AAC-ELD, 44100 Hz, 2 channels, 480 samples.
    static QByteArray specificConfig();
    static constexpr int SampleRate = 44100;

private:
    AVCodecContext *m_context = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
};
