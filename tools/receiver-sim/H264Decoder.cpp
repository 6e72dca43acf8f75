/*
 * Wraps libavcodec's H.264 decoder. The constructor opens a context, with the optional
 * configuration as zero-padded extra data, and leaves the context null on any failure so isOpen()
 * turns false. decode() copies each unit into a padded buffer, sends it and drains every finished
 * frame, keeping only the newest in m_latest. picture(), pictureSize() and rgbAt() read that
 * frame.
 */
#include "H264Decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

#include <QtGlobal>

#include <cstring>

namespace {

int clampByte(double value)
{
    return qBound(0, qRound(value), 255);
}

} // namespace

void H264Decoder::ContextDeleter::operator()(AVCodecContext *context) const
{
    avcodec_free_context(&context);
}

void H264Decoder::FrameDeleter::operator()(AVFrame *frame) const
{
    av_frame_free(&frame);
}

void H264Decoder::PacketDeleter::operator()(AVPacket *packet) const
{
    av_packet_free(&packet);
}

H264Decoder::H264Decoder(const QByteArray &configuration)
    : m_packet(av_packet_alloc())
    , m_received(av_frame_alloc())
    , m_latest(av_frame_alloc())
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec || !m_packet || !m_received || !m_latest)
        return;
    m_context.reset(avcodec_alloc_context3(codec));
    if (!m_context)
        return;
    // A picture per unit, as a receiver shows it: slice threads add no delay,
    // frame threads would hold pictures back.
    if (!configuration.isEmpty()) {
        // av_mallocz zeroes the padding libavcodec requires after the extra data. Freeing the
        // context frees this buffer too.
        m_context->extradata = static_cast<uint8_t *>(
            av_mallocz(size_t(configuration.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!m_context->extradata) {
            m_context.reset();
            return;
        }
        std::memcpy(m_context->extradata, configuration.constData(), size_t(configuration.size()));
        m_context->extradata_size = configuration.size();
    }
    m_context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    m_context->thread_type = FF_THREAD_SLICE;
    // A thread count of 0 lets libavcodec choose how many slice threads to use.
    m_context->thread_count = 0;
    if (avcodec_open2(m_context.get(), codec, nullptr) < 0)
        m_context.reset();
}

H264Decoder::~H264Decoder() = default;

int H264Decoder::decode(const QByteArray &unit)
{
    // An empty unit is not sent, because an empty packet would tell the decoder to drain. It
    // completes no picture.
    if (!m_context || unit.isEmpty())
        return m_context ? 0 : -1;
    m_input.assign(size_t(unit.size()) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(m_input.data(), unit.constData(), size_t(unit.size()));
    m_packet->data = m_input.data();
    m_packet->size = unit.size();
    const int sent = avcodec_send_packet(m_context.get(), m_packet.get());
    // The packet only borrows m_input and is not reference-counted, so its pointer is cleared once
    // the send call has taken the data.
    m_packet->data = nullptr;
    m_packet->size = 0;
    if (sent < 0)
        return -1;

    int pictures = 0;
    for (;;) {
        const int result = avcodec_receive_frame(m_context.get(), m_received.get());
        // EAGAIN means the decoder wants more input, so the count of pictures this unit completed
        // so far is the result.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return pictures;
        if (result < 0)
            return -1;
        // Each new frame replaces the previous one, so after a unit that completes two pictures
        // only the second is kept.
        av_frame_unref(m_latest.get());
        av_frame_move_ref(m_latest.get(), m_received.get());
        m_hasPicture = true;
        ++pictures;
    }
}

const AVFrame *H264Decoder::picture() const
{
    return m_hasPicture ? m_latest.get() : nullptr;
}

QSize H264Decoder::pictureSize() const
{
    return m_hasPicture ? QSize(m_latest->width, m_latest->height) : QSize();
}

std::optional<QRgb> H264Decoder::rgbAt(const QPoint &p) const
{
    const AVFrame *f = picture();
    if (!f || f->format != AV_PIX_FMT_YUV420P || p.x() < 0 || p.y() < 0
        || p.x() >= f->width || p.y() >= f->height)
        return std::nullopt;
    const int y = f->data[0][p.y() * f->linesize[0] + p.x()];
    // The chroma planes are half size in both directions, so pixel (5, 3) reads chroma sample (2,
    // 1).
    const int u = f->data[1][(p.y() / 2) * f->linesize[1] + p.x() / 2] - 128;
    const int v = f->data[2][(p.y() / 2) * f->linesize[2] + p.x() / 2] - 128;
    // Example: y 235 with u and v both 128 gives 1.164 × 219 ≈ 254.9, which is white 255. A y of
    // 16 gives black.
    const double l = 1.164 * (y - 16);
    return qRgb(clampByte(l + 1.596 * v), clampByte(l - 0.813 * v - 0.391 * u), clampByte(l + 2.018 * u));
}
