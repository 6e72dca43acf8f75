/*
 * Wraps libavcodec's AAC decoder for the receiver simulator. The constructor opens the decoder
 * with the fixed AudioSpecificConfig as extradata, and decode feeds it one access unit at a time,
 * mixing every decoded frame to mono. If the constructor fails, m_context stays null; isOpen
 * reports that, and decode answers with -1.
 */
#include "AacEldDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include <cstring>

QByteArray AacEldDecoder::specificConfig()
{
    // object type 39 (escaped: 31 + 7), frequency index 4, channel
    // configuration 2, frameLengthFlag 1 (480), no resilience flags, no
    // low-delay SBR, ELD extension terminator, epConfig 0.
    return QByteArray::fromHex("f8e85000");
}

AacEldDecoder::AacEldDecoder()
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    if (!codec)
        return;
    AVCodecContext *context = avcodec_alloc_context3(codec);
    if (!context)
        return;
    const QByteArray config = specificConfig();
    // The extra zeroed bytes after the config are the input padding libavcodec expects at the end
    // of extradata.
    context->extradata = static_cast<uint8_t *>(av_mallocz(size_t(config.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(context->extradata, config.constData(), size_t(config.size()));
    context->extradata_size = config.size();
    context->sample_rate = SampleRate;
    av_channel_layout_default(&context->ch_layout, 2);
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return;
    }
    m_context = context;
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
}

// Each libavcodec free function accepts a null pointer, so a decoder that never opened is
// destroyed the same way.
AacEldDecoder::~AacEldDecoder()
{
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_context);
}

int AacEldDecoder::decode(const QByteArray &unit, std::vector<float> *out)
{
    if (!m_context || unit.isEmpty())
        return -1;
    // The packet is allocated with padding and reused for every unit; the unref after sending
    // drops its data again.
    if (av_new_packet(m_packet, unit.size()) < 0)
        return -1;
    std::memcpy(m_packet->data, unit.constData(), size_t(unit.size()));
    const int sent = avcodec_send_packet(m_context, m_packet);
    av_packet_unref(m_packet);
    if (sent < 0)
        return -1;
    int samples = 0;
    // One unit may yield no frame yet (0 is returned, not -1) or several; the loop drains whatever
    // the decoder has ready.
    while (avcodec_receive_frame(m_context, m_frame) == 0) {
        const int channels = m_frame->ch_layout.nb_channels;
        for (int i = 0; i < m_frame->nb_samples; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += reinterpret_cast<const float *>(m_frame->extended_data[c])[i];
            out->push_back(channels > 0 ? sum / float(channels) : 0.f);
        }
        samples += m_frame->nb_samples;
        av_frame_unref(m_frame);
    }
    return samples;
}
