/*
 * Computes the encoder's working size, key-frame interval and rate limits with overflow-safe
 * arithmetic.
 */
#include "VideoEncoderParameters.h"

#include <QtGlobal>

#include <climits>
#include <cmath>
#include <cstdint>

namespace {

constexpr std::int64_t MaxPixels = 1920 * 1080;

int roundUpToEven(int n)
{
    // (n + 1) & ~1 rounds an odd value up: 1079 gives 1080 and 1080 stays; the cap keeps n + 1
    // from overflowing.
    return n >= INT_MAX - 1 ? INT_MAX - 1 : (n + 1) & ~1;
}

} // namespace

QSize videoEncodedSize(int inputWidth, int inputHeight, int requestedWidth, int requestedHeight)
{
    int width = requestedWidth > 0 ? requestedWidth : inputWidth;
    int height = requestedHeight > 0 ? requestedHeight : inputHeight;
    // Scaling ignores the requested size: 2560 x 1440 gives sx = sy = 1.333 and so 1920 x 1080;
    // 1440 x 2560 gives 1080 x 1920.
    if (static_cast<std::int64_t>(inputWidth) * inputHeight > MaxPixels) {
        const bool landscape = inputWidth > inputHeight;
        const float sx = static_cast<float>(inputWidth) / (landscape ? 1920.0f : 1080.0f);
        const float sy = static_cast<float>(inputHeight) / (landscape ? 1080.0f : 1920.0f);
        const float s = sx > sy ? sx : sy;
        width = static_cast<int>(static_cast<float>(inputWidth) / s);
        height = static_cast<int>(static_cast<float>(inputHeight) / s);
    }
    return QSize(roundUpToEven(width), roundUpToEven(height));
}

int defaultVideoGopSize(int frameRate)
{
    // For example 20 fps gives 864000; a rate of 0 or below gives 0, which clampedVideoGopSize
    // turns into the limit.
    return clampedVideoGopSize(static_cast<int>(
        qBound<std::int64_t>(0, static_cast<std::int64_t>(frameRate) * 43200, VideoGopSizeLimit)));
}

int clampedVideoGopSize(int gopSize)
{
    return gopSize < 1 || gopSize > VideoGopSizeLimit ? VideoGopSizeLimit : gopSize;
}

int clampedVideoRate(int bitrate, float factor)
{
    const float product = static_cast<float>(bitrate) * factor;
    // Written as a negated test so that NaN also yields 0.
    if (!(product > 0.0f))
        return 0;
    if (product >= static_cast<float>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(product);
}
