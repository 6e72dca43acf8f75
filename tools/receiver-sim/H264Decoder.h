#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRgb>
#include <QSize>

#include <memory>
#include <optional>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// libavcodec's H.264 decoder for an Annex B stream that arrives one frame per
// unit. Keeps the latest picture.
class H264Decoder
{
public:
    // configuration: the stream's parameter sets (Annex B), as the codec's
    // extra data; may be empty when they come in band.
    explicit H264Decoder(const QByteArray &configuration);
    ~H264Decoder();
    H264Decoder(const H264Decoder &) = delete;
    H264Decoder &operator=(const H264Decoder &) = delete;

    // False when the library or the configuration was refused.
    bool isOpen() const { return m_context != nullptr; }
    // Feeds one unit; returns the number of pictures it completed, or -1 when
    // the decoder refused it.
    int decode(const QByteArray &unit);

    // The latest picture; null before the first.
    const AVFrame *picture() const;
    QSize pictureSize() const;
    // BT.601 limited range colour at p of the latest picture; empty when
    // there is none, p is outside or the format is not 4:2:0 planar.
    std::optional<QRgb> rgbAt(const QPoint &p) const;

private:
    struct ContextDeleter {
        void operator()(AVCodecContext *context) const;
    };
    struct FrameDeleter {
        void operator()(AVFrame *frame) const;
    };
    struct PacketDeleter {
        void operator()(AVPacket *packet) const;
    };

    std::unique_ptr<AVCodecContext, ContextDeleter> m_context;
    std::unique_ptr<AVPacket, PacketDeleter> m_packet;
    std::unique_ptr<AVFrame, FrameDeleter> m_received;
    std::unique_ptr<AVFrame, FrameDeleter> m_latest;
    bool m_hasPicture = false;
    // Input with the zeroed tail the bitstream reader may read past the end.
    std::vector<unsigned char> m_input;
};
