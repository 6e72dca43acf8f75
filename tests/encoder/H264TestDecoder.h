#pragma once

#include <QByteArray>
#include <QImage>

#include <memory>

struct AVCodecContext;

// Decodes an H.264 stream with libavcodec and hands back each picture as
// RGB, to compare with what was encoded.
class H264TestDecoder
{
public:
    explicit H264TestDecoder(const QByteArray &globalHeader);
    ~H264TestDecoder();

    bool isOpen() const { return m_context != nullptr; }
    // The last picture the data completed; null when none.
    QImage decode(const QByteArray &data);

private:
    struct ContextDeleter {
        void operator()(AVCodecContext *context) const;
    };
    std::unique_ptr<AVCodecContext, ContextDeleter> m_context;
};
