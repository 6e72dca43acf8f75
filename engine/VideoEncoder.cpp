/*
 * Encodes BGRA frames to H.264 with libx264 through libavcodec. openVideoEncoder sizes the work
 * with videoEncodedSize and opens the codec. A FrameConverter scales each frame into one reusable
 * YUV 4:2:0 picture, and encodeConvertedFrame drains the packets into the caller's buffer. The
 * VideoEncoder record owns context, picture and packet through deleters, so one delete frees them
 * all. Calls run open, then per frame convertVideoFrame and encodeConvertedFrame (or
 * encodeVideoFrame for both), then close. A null context marks an encoder that failed to open, and
 * every encode then yields 0 bytes.
 */
#include "VideoEncoder.h"

#include "FrameConverter.h"
#include "QsLog.h"
#include "VideoEncoderParameters.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <QDebug>

#include <chrono>

#include <cstdio>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The libav free functions take a pointer to the pointer, so each deleter passes the address of
// its own copy.
struct CodecContextDeleter {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct DictionaryDeleter {
    void operator()(AVDictionary *dictionary) const { av_dict_free(&dictionary); }
};

} // namespace

struct VideoEncoder {
    const AVCodec *codec = nullptr;
    std::unique_ptr<AVCodecContext, CodecContextDeleter> context;
    // Owns its plane memory (the picture buffer).
    std::unique_ptr<AVFrame, FrameDeleter> picture;
    // Input sizes are those of the frames given to convertVideoFrame; encoded sizes are what
    // libx264 and the picture work at.
    int inputWidth = 0;
    int inputHeight = 0;
    int encodedWidth = 0;
    int encodedHeight = 0;
    std::unique_ptr<AVPacket, PacketDeleter> packet;
    std::unique_ptr<FrameConverter> converter;
    std::vector<unsigned char> outputBuffer;
    // Set when a frame was dropped: without a key frame the receiver's
    // picture would stay damaged until the (hours away) next GOP.
    bool keyFrameNext = false;
    // The picture holds a converted frame.
    bool converted = false;
    int lastConvertMicros = 0;
};

namespace {

bool openCodec(VideoEncoder &encoder, int bitrate, int frameRate, int gopSize, float qblur, float qcompress,
               float rcMaxRateFactor, float rcBufferSizeFactor)
{
    encoder.codec = avcodec_find_encoder_by_name("libx264");
    if (!encoder.codec) {
        QLOG_ERROR() << "Video encoder libx264 not found; no video will be encoded";
        return false;
    }
    encoder.context.reset(avcodec_alloc_context3(encoder.codec));
    if (!encoder.context)
        return false;
    AVCodecContext *c = encoder.context.get();
    // A frame rate of 0 or below becomes 1 for the time base and the minimum key-frame interval.
    const int rate = frameRate > 0 ? frameRate : 1;
    c->bit_rate = bitrate;
    c->width = encoder.encodedWidth;
    c->height = encoder.encodedHeight;
    c->flags2 |= AV_CODEC_FLAG2_FAST;
    c->thread_count = av_cpu_count();
    // Slice threads split each frame, so no frames are held back to feed threads.
    c->thread_type = FF_THREAD_SLICE;
    // The global header flag puts the parameter sets into extradata, which
    // videoEncoderGlobalHeader returns.
    c->flags |= AV_CODEC_FLAG_LOW_DELAY | AV_CODEC_FLAG_GLOBAL_HEADER;
    c->time_base = AVRational{1, rate};
    c->gop_size = clampedVideoGopSize(gopSize);
    c->keyint_min = rate;
    c->qblur = qblur;
    c->qcompress = qcompress;
    c->rc_max_rate = clampedVideoRate(bitrate, rcMaxRateFactor);
    c->rc_buffer_size = clampedVideoRate(bitrate, rcBufferSizeFactor);
    c->max_b_frames = 0;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->refs = 1;

    AVDictionary *options = nullptr;
    av_dict_set(&options, "preset", "superfast", 0);
    av_dict_set(&options, "tune", "zerolatency", 0);
    const int result = avcodec_open2(c, encoder.codec, &options);
    // avcodec_open2 leaves the options it did not use in the dictionary; this frees them on either
    // path.
    std::unique_ptr<AVDictionary, DictionaryDeleter> leftOver(options);
    if (result < 0) {
        QLOG_ERROR() << "Video encoder libx264 could not be opened at" << encoder.encodedWidth << "x"
                     << encoder.encodedHeight << "error" << result << "; no video will be encoded";
        // A null context is what videoEncoderIsOpen and every encode call test.
        encoder.context.reset();
        return false;
    }
    return true;
}

bool allocatePicture(VideoEncoder &encoder)
{
    encoder.picture.reset(av_frame_alloc());
    encoder.packet.reset(av_packet_alloc());
    if (!encoder.picture || !encoder.packet)
        return false;
    AVFrame *picture = encoder.picture.get();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = encoder.encodedWidth;
    picture->height = encoder.encodedHeight;
    picture->pts = 0;
    // Alignment 0 lets libavutil choose it; the planes have the encoded size, which the converter
    // scales into.
    if (av_frame_get_buffer(picture, 0) < 0)
        return false;
    encoder.converter = std::make_unique<FrameConverter>(encoder.inputWidth, encoder.inputHeight,
                                                         encoder.encodedWidth, encoder.encodedHeight);
    if (!encoder.converter->isValid()) {
        QLOG_ERROR() << "Video converter could not be created for" << encoder.inputWidth << "x"
                     << encoder.inputHeight;
        return false;
    }
    return true;
}

// Drains every packet of the frame into the destination; returns the total
// size the frame needs (which may exceed the capacity).
int receivePackets(VideoEncoder &encoder, unsigned char *destination, int capacity)
{
    AVPacket *packet = encoder.packet.get();
    int needed = 0;
    while (avcodec_receive_packet(encoder.context.get(), packet) == 0) {
        // A packet is copied only while it fits after those before it, but needed keeps growing:
        // capacity 1000 with packets of 600 and 500 copies the first and returns 1100.
        if (packet->size <= capacity - needed)
            std::memcpy(destination + needed, packet->data, static_cast<size_t>(packet->size));
        // Saturates at INT_MAX instead of overflowing.
        needed = packet->size > INT_MAX - needed ? INT_MAX : needed + packet->size;
        av_packet_unref(packet);
    }
    return needed;
}

} // namespace

VideoEncoder *openVideoEncoder(int inputWidth, int inputHeight, int requestedWidth, int requestedHeight, int bitrate,
                               int frameRate, int gopSize, float qblur, float qcompress, float rcMaxRateFactor,
                               float rcBufferSizeFactor)
{
    // The object is always returned; failures only leave its context null, so the caller still
    // closes it.
    auto encoder = std::make_unique<VideoEncoder>();
    const QSize encoded = videoEncodedSize(inputWidth, inputHeight, requestedWidth, requestedHeight);
    encoder->inputWidth = inputWidth;
    encoder->inputHeight = inputHeight;
    encoder->encodedWidth = encoded.width();
    encoder->encodedHeight = encoded.height();
    qDebug("in(%d x %d) enc(%d x %d)\n", inputWidth, inputHeight, encoder->encodedWidth, encoder->encodedHeight);

    // libav's log level is process-wide; this silences its messages for every codec.
    av_log_set_level(AV_LOG_QUIET);
    if (inputWidth < 1 || inputHeight < 1) {
        QLOG_ERROR() << "Video encoder not opened for input size" << inputWidth << "x" << inputHeight;
    } else if (!openCodec(*encoder, bitrate, frameRate, gopSize, qblur, qcompress, rcMaxRateFactor,
                          rcBufferSizeFactor)
               || !allocatePicture(*encoder)) {
        // Also drops a context that opened before allocatePicture failed, so a half-made encoder
        // counts as closed.
        encoder->context.reset();
    }
    // Sized even for a failed open, so videoEncoderOutputBuffer always has
    // VideoEncoderOutputCapacity bytes.
    encoder->outputBuffer.resize(VideoEncoderOutputCapacity);
    return encoder.release();
}

void encodeVideoFrame(VideoEncoder *encoder, const unsigned char *frame, unsigned char *destination, int *size)
{
    const QSize input = encoder ? QSize(encoder->inputWidth, encoder->inputHeight) : QSize();
    if (!convertVideoFrame(encoder, PictureView::tight(frame, input))) {
        *size = 0;
        return;
    }
    encodeConvertedFrame(encoder, destination, size);
}

bool convertVideoFrame(VideoEncoder *encoder, const PictureView &picture)
{
    // Only a picture of exactly the input size is taken; scaling to the encoded size is the
    // converter's job.
    if (!encoder || !encoder->context || picture.isNull()
        || picture.size != QSize(encoder->inputWidth, encoder->inputHeight))
        return false;
    AVFrame *frame = encoder->picture.get();
    // The encoder may still reference the previous picture's planes.
    if (av_frame_make_writable(frame) < 0)
        return false;
    // Only the conversion is timed, not the writable check or the encode.
    const auto convertStart = std::chrono::steady_clock::now();
    encoder->converter->convert(picture, frame->data, frame->linesize);
    encoder->lastConvertMicros = int(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now() - convertStart)
                                         .count());
    encoder->converted = true;
    return true;
}

void encodeConvertedFrame(VideoEncoder *encoder, unsigned char *destination, int *size)
{
    // A negative capacity counts as 0, so any output then counts as not fitting.
    const int capacity = *size > 0 ? *size : 0;
    *size = 0;
    if (!encoder || !encoder->context || !encoder->converted)
        return;
    AVFrame *picture = encoder->picture.get();
    // One tick per encode in the 1/frameRate time base, so a still picture sent again still moves
    // forward in time.
    picture->pts += 1;
    picture->pict_type = encoder->keyFrameNext ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    // On a failed send the key-frame request stays set for the next call.
    if (avcodec_send_frame(encoder->context.get(), picture) < 0)
        return;
    encoder->keyFrameNext = false;
    const int needed = receivePackets(*encoder, destination, capacity);
    // Output that did not fit is dropped whole and *size stays 0; the next frame is forced to be a
    // key frame.
    if (needed > capacity) {
        std::printf("Frame too large for buffer (size: %d needed: %d)\n", capacity, needed);
        std::fflush(stdout);
        encoder->keyFrameNext = true;
        return;
    }
    *size = needed;
}

void closeVideoEncoder(VideoEncoder *encoder)
{
    // Deleting null does nothing; a non-null encoder frees its context, picture, packet and
    // converter.
    delete encoder;
}

bool videoEncoderIsOpen(const VideoEncoder *encoder)
{
    return encoder->context != nullptr;
}

int videoEncoderInputWidth(const VideoEncoder *encoder)
{
    return encoder->inputWidth;
}

int videoEncoderInputHeight(const VideoEncoder *encoder)
{
    return encoder->inputHeight;
}

int videoEncoderEncodedWidth(const VideoEncoder *encoder)
{
    return encoder->encodedWidth;
}

int videoEncoderEncodedHeight(const VideoEncoder *encoder)
{
    return encoder->encodedHeight;
}

QByteArray videoEncoderGlobalHeader(const VideoEncoder *encoder)
{
    const AVCodecContext *c = encoder->context.get();
    if (!c || !c->extradata)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(c->extradata), c->extradata_size);
}

int videoEncoderLastConvertMicros(const VideoEncoder *encoder)
{
    return encoder->lastConvertMicros;
}

unsigned char *videoEncoderOutputBuffer(VideoEncoder *encoder)
{
    // Points at VideoEncoderOutputCapacity bytes owned by the encoder, valid until
    // closeVideoEncoder.
    return encoder->outputBuffer.data();
}
