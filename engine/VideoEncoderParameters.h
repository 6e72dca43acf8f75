#pragma once

#include <QSize>

// The numeric rules of the H.264 encoder set-up, kept apart from libavcodec
// so they can be checked on their own.

// The size the encoder works at: the requested size while the input has at
// most 1920 x 1080 pixels, otherwise the input scaled down into a 1920 x 1080
// box of the input's orientation; both dimensions rounded up to even.
// A requested dimension below 1 falls back to the input's.
QSize videoEncodedSize(int inputWidth, int inputHeight, int requestedWidth, int requestedHeight);

// x264 reads this key-frame interval as "never".
constexpr int VideoGopSizeLimit = 1 << 30;

// frame rate x 43200 (twelve hours of frames), computed without overflow and
// capped at VideoGopSizeLimit.
int defaultVideoGopSize(int frameRate);

// A GOP size as libx264 takes it: values below 1 (an overflowed or unset
// setting) and values above the limit mean no periodic key frame.
int clampedVideoGopSize(int gopSize);

// trunc(bitrate x factor), in single precision as configured, limited to
// 0 ... INT_MAX (the range of the codec context's rate fields).
int clampedVideoRate(int bitrate, float factor);
