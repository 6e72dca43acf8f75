#pragma once

#include "PictureView.h"

#include <QByteArray>

// H.264 encoding of BGRA frames (libx264 through libavcodec), tuned for the
// lowest latency. A context is used by one thread at a time.
struct VideoEncoder;

// Never null; an encoder that failed to open logs once and produces no output.
// A gopSize below 1 means no periodic key frame (see defaultVideoGopSize).
VideoEncoder *openVideoEncoder(int inputWidth, int inputHeight, int requestedWidth, int requestedHeight, int bitrate,
                               int frameRate, int gopSize, float qblur, float qcompress, float rcMaxRateFactor,
                               float rcBufferSizeFactor);

// frame: inputWidth x inputHeight BGRA pixels; the fourth byte is ignored.
// On entry *size is the capacity of destination; on return the encoded byte
// count, 0 when nothing was produced or it did not fit. After a frame that did not fit, the next
// frame is a key frame, so the receiver's picture recovers.
void encodeVideoFrame(VideoEncoder *encoder, const unsigned char *frame, unsigned char *destination, int *size);
// The same in two steps, so that the picture's memory (a stream's buffer) can
// go back before the encode: converts an inputWidth x inputHeight picture in
// any stride and byte order; false when nothing was converted.
bool convertVideoFrame(VideoEncoder *encoder, const PictureView &picture);
// Encodes the picture converted last, as encodeVideoFrame does; called again
// without a conversion, it sends the same picture once more (a still
// screen). Nothing before the first conversion.
void encodeConvertedFrame(VideoEncoder *encoder, unsigned char *destination, int *size);

// Accepts null.
void closeVideoEncoder(VideoEncoder *encoder);

bool videoEncoderIsOpen(const VideoEncoder *encoder);
int videoEncoderInputWidth(const VideoEncoder *encoder);
int videoEncoderInputHeight(const VideoEncoder *encoder);
int videoEncoderEncodedWidth(const VideoEncoder *encoder);
int videoEncoderEncodedHeight(const VideoEncoder *encoder);
// The global header (sequence and picture parameter sets, Annex B), sent as
// the codec configuration before the first frame; empty when not open.
QByteArray videoEncoderGlobalHeader(const VideoEncoder *encoder);
// How long the last frame's conversion to YUV took, in microseconds.
int videoEncoderLastConvertMicros(const VideoEncoder *encoder);
// The 1 MiB output buffer the caller encodes into.
unsigned char *videoEncoderOutputBuffer(VideoEncoder *encoder);
constexpr int VideoEncoderOutputCapacity = 1048576;
