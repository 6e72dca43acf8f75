/*
 * Opens libavcodec's H.264 decoder, with the stream's global header as extradata. Each decode()
 * call feeds one packet and returns the last frame it completed, converted to RGB by a local
 * BT.601 formula, so the check does not rely on the colour code under test. If no decoder is found
 * or it fails to open, the context stays null, isOpen() is false and every decode returns a null
 * image.
 */
#include "H264TestDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include <QtGlobal>

#include <cstring>

namespace {

struct PacketDeleter {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};

int clampByte(double value)
{
    return qBound(0, qRound(value), 255);
}

// BT.601, limited range, computed here rather than by the library under test.
QImage toRgb(const AVFrame &frame)
{
    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t *luma = frame.data[0] + y * frame.linesize[0];
        const uint8_t *cb = frame.data[1] + (y / 2) * frame.linesize[1];
        const uint8_t *cr = frame.data[2] + (y / 2) * frame.linesize[2];
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < frame.width; ++x) {
            // Limited range: luma 16 gives 0 and luma 235 gives about 255 (1.164 × 219 ≈ 255).
            // Each chroma sample covers a 2×2 block, hence y / 2 and x / 2.
            const double l = 1.164 * (luma[x] - 16);
            const double u = cb[x / 2] - 128;
            const double v = cr[x / 2] - 128;
            line[x] = qRgb(clampByte(l + 1.596 * v), clampByte(l - 0.813 * v - 0.391 * u), clampByte(l + 2.018 * u));
        }
    }
    return image;
}

} // namespace

void H264TestDecoder::ContextDeleter::operator()(AVCodecContext *context) const
{
    avcodec_free_context(&context);
}

H264TestDecoder::H264TestDecoder(const QByteArray &globalHeader)
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec)
        return;
    m_context.reset(avcodec_alloc_context3(codec));
    if (!globalHeader.isEmpty()) {
        // libavcodec requires AV_INPUT_BUFFER_PADDING_SIZE zeroed bytes after extradata, which
        // av_mallocz provides. avcodec_free_context releases the buffer together with the context.
        m_context->extradata =
            static_cast<uint8_t *>(av_mallocz(static_cast<size_t>(globalHeader.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(m_context->extradata, globalHeader.constData(), static_cast<size_t>(globalHeader.size()));
        m_context->extradata_size = globalHeader.size();
    }
    if (avcodec_open2(m_context.get(), codec, nullptr) < 0)
        m_context.reset();
}

H264TestDecoder::~H264TestDecoder() = default;

QImage H264TestDecoder::decode(const QByteArray &data)
{
    if (!m_context)
        return QImage();
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (av_new_packet(packet.get(), data.size()) < 0)
        return QImage();
    std::memcpy(packet->data, data.constData(), static_cast<size_t>(data.size()));
    if (avcodec_send_packet(m_context.get(), packet.get()) < 0)
        return QImage();

    QImage image;
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    // Drains every frame this packet completed. Only the last one is kept, and a frame that is not
    // YUV420P turns the result into a null image.
    while (avcodec_receive_frame(m_context.get(), frame.get()) == 0) {
        image = frame->format == AV_PIX_FMT_YUV420P ? toRgb(*frame) : QImage();
        av_frame_unref(frame.get());
    }
    return image;
}
