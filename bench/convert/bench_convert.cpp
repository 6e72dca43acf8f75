// Per-frame BGRA -> YUV420P conversion times of both converter methods (libyuv
// in one call and in bands on the converter's threads), of a stream's
// picture read where it lies against the copy into tight B, G, R rows first
// (the reference), and of the whole encode step (conversion and x264) for
// scrolling content.
// Usage: castwell_bench_convert [frames per measurement, default 300]

#include "FrameConverter.h"
#include "PictureCopy.h"
#include "PictureView.h"
#include "VideoEncoder.h"
#include "VideoEncoderParameters.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Median and 99th percentile, in milliseconds.
struct Timing {
    double medianMs;
    double p99Ms;
};

// Takes the times by value and sorts the copy. For 300 samples the median is element 150 and p99
// is element 297; the min keeps the p99 index in range, so with 1 sample both indices are 0.
Timing summarize(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const size_t p99 = std::min(times.size() - 1, static_cast<size_t>(times.size() * 0.99));
    return Timing{times[times.size() / 2], times[p99]};
}

// Desktop-like content: flat areas, gradients and fine detail.
std::vector<unsigned char> makeFrame(int width, int height)
{
    // Four bytes a pixel, in B, G, R, A order.
    std::vector<unsigned char> frame(static_cast<size_t>(width) * height * 4);
    // A fixed seed makes every run convert the same content.
    unsigned seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char *p = &frame[(static_cast<size_t>(y) * width + x) * 4];
            seed = seed * 1103515245u + 12345u;
            // Noise fills the left half of rows 0-15, 48-63 and every third band of 16 rows after
            // them. Elsewhere blue rises with x, green rises with y and red stays 200; at x 960 of
            // 1920, blue is 127.
            const bool text = (y / 16) % 3 == 0 && x < width / 2;
            p[0] = text ? static_cast<unsigned char>(seed >> 24) : static_cast<unsigned char>(x * 255 / width);
            p[1] = text ? static_cast<unsigned char>(seed >> 16) : static_cast<unsigned char>(y * 255 / height);
            p[2] = text ? static_cast<unsigned char>(seed >> 8) : 200;
            // Alpha is always opaque.
            p[3] = 255;
        }
    }
    return frame;
}

Timing measure(FrameConverter &converter, const std::vector<unsigned char> &frame, int width, int height,
               int frames)
{
    // Each chroma sample covers a 2x2 luma block, rounded up: a width of 1921 gives 961.
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    std::vector<unsigned char> y(static_cast<size_t>(width) * height);
    std::vector<unsigned char> u(static_cast<size_t>(chromaWidth) * chromaHeight);
    std::vector<unsigned char> v(u.size());
    unsigned char *const planes[3] = {y.data(), u.data(), v.data()};
    const int strides[3] = {width, chromaWidth, chromaWidth};

    // Ten untimed conversions warm the caches and the converter before measuring.
    for (int i = 0; i < 10; ++i)
        converter.convert(frame.data(), planes, strides);
    std::vector<double> times;
    times.reserve(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        converter.convert(frame.data(), planes, strides);
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    return summarize(times);
}

// A stream's pictures in its own buffers: as many as the compositor hands
// out, more than the caches hold, so each picture comes from memory as it
// does after the compositor drew it. Per frame: the copy into tight B, G, R
// rows and its conversion (the reference), against the conversion straight
// from the buffer.
struct StreamTimings {
    Timing copied;
    Timing inPlace;
};

StreamTimings measureStream(PictureSource::Order order, int width, int height, int frames)
{
    // Eight buffers, cycled by frame index, so consecutive frames read different memory.
    constexpr int Buffers = 8;
    const std::vector<unsigned char> picture = makeFrame(width, height);
    std::vector<std::vector<unsigned char>> buffers(Buffers, picture);
    std::vector<unsigned char> copy(picture.size());
    FrameConverter converter(width, height, width, height);
    const int chromaWidth = (width + 1) / 2;
    std::vector<unsigned char> y(static_cast<size_t>(width) * height);
    std::vector<unsigned char> u(static_cast<size_t>(chromaWidth) * ((height + 1) / 2));
    std::vector<unsigned char> v(u.size());
    unsigned char *const planes[3] = {y.data(), u.data(), v.data()};
    const int strides[3] = {width, chromaWidth, chromaWidth};
    // Each source points at buffer i % 8 with a tight stride of width * 4 bytes.
    const auto source = [&](int i) {
        PictureSource s;
        s.data = buffers[size_t(i % Buffers)].data();
        s.bytes = picture.size();
        s.stride = width * 4;
        s.width = width;
        s.height = height;
        s.order = order;
        return s;
    };
    const QRect whole(0, 0, width, height);
    std::vector<double> copied, inPlace;
    // The first ten passes are warm-up and are dropped by the check below.
    for (int i = 0; i < frames + 10; ++i) {
        const auto start = std::chrono::steady_clock::now();
        copyPicture(source(i), whole, copy.data());
        converter.convert(copy.data(), planes, strides);
        const auto middle = std::chrono::steady_clock::now();
        // The in-place conversion reads buffer i + 4, not the one the copy just read. At i = 0 the
        // copy uses buffer 0 and the conversion uses buffer 4, so neither side finds its picture
        // already cached by the other.
        converter.convert(PictureView::of(source(i + Buffers / 2), whole), planes, strides);
        const auto end = std::chrono::steady_clock::now();
        if (i >= 10) {
            copied.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
            inPlace.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
        }
    }
    return StreamTimings{summarize(copied), summarize(inPlace)};
}

// The picture scrolls by 4 rows a frame, so every frame carries new content.
Timing measureEncode(int width, int height, int frames)
{
    // The strip is 400 rows taller than a frame, so a frame can start at any of 100 offsets 4 rows
    // apart.
    constexpr int ScrollRows = 400;
    const std::vector<unsigned char> strip = makeFrame(width, height + ScrollRows);
    const int frameRate = 20;
    VideoEncoder *encoder = openVideoEncoder(width, height, width, height, 5767168, frameRate,
                                             defaultVideoGopSize(frameRate), 0.5f, 0.5f, 1.0f, 2.0f);
    std::vector<double> times;
    times.reserve(static_cast<size_t>(frames));
    for (int i = 0; i < frames + 10; ++i) {
        // Each frame starts 4 rows below the previous one: i = 99 starts at row 396, and i = 100
        // wraps back to row 0.
        const unsigned char *frame = strip.data() + static_cast<size_t>((i * 4) % ScrollRows) * width * 4;
        // The size is reset to the output capacity before every call.
        int size = VideoEncoderOutputCapacity;
        const auto start = std::chrono::steady_clock::now();
        encodeVideoFrame(encoder, frame, videoEncoderOutputBuffer(encoder), &size);
        const auto end = std::chrono::steady_clock::now();
        // As in measureStream, the first ten passes are warm-up and are not kept.
        if (i >= 10)
            times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    closeVideoEncoder(encoder);
    return summarize(times);
}

} // namespace

int main(int argc, char **argv)
{
    // A non-numeric, zero or negative argument is raised to 1 by max.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const int sizes[][2] = {{1920, 1080}, {1280, 720}};
    std::printf("%-10s %-8s %10s %10s\n", "size", "method", "median ms", "p99 ms");
    for (const auto &size : sizes) {
        const int width = size[0];
        const int height = size[1];
        const std::vector<unsigned char> frame = makeFrame(width, height);
        // Three converters per size: swscale; libyuv with 1 as the last argument, for the single
        // call; and libyuv with the default, for bands on the converter's threads.
        FrameConverter swscale(width, height, width, height, FrameConverter::Method::Swscale);
        FrameConverter libyuv(width, height, width, height, FrameConverter::Method::Libyuv, 1);
        FrameConverter banded(width, height, width, height, FrameConverter::Method::Libyuv);
        const Timing s = measure(swscale, frame, width, height, frames);
        const Timing l = measure(libyuv, frame, width, height, frames);
        const Timing b = measure(banded, frame, width, height, frames);
        char label[32];
        std::snprintf(label, sizeof label, "%dx%d", width, height);
        std::printf("%-10s %-8s %10.3f %10.3f\n", label, "swscale", s.medianMs, s.p99Ms);
        std::printf("%-10s %-8s %10.3f %10.3f\n", label, "libyuv", l.medianMs, l.p99Ms);
        std::printf("%-10s %-8s %10.3f %10.3f   (%d bands)\n", label, "banded", b.medianMs, b.p99Ms, banded.bands());
        // A ratio above 1 means libyuv's single call beat swscale at the median.
        std::printf("%-10s swscale / libyuv median ratio %.2f\n", label, s.medianMs / l.medianMs);
    }
    std::printf("\n1920x1080 stream picture   copy + convert (ref)   converted where it lies   ratio\n");
    // Both channel orders are measured, each at 1920x1080.
    for (const PictureSource::Order order : {PictureSource::Order::Bgr, PictureSource::Order::Rgb}) {
        const StreamTimings t = measureStream(order, 1920, 1080, frames);
        std::printf("%-26s %10.3f / %-9.3f %10.3f / %-9.3f %6.2f   (median / p99 ms)\n",
                    order == PictureSource::Order::Bgr ? "B G R x" : "R G B x", t.copied.medianMs, t.copied.p99Ms,
                    t.inPlace.medianMs, t.inPlace.p99Ms, t.inPlace.medianMs / t.copied.medianMs);
    }
    // The encode measurement covers conversion and x264 together at 1920x1080.
    const Timing e = measureEncode(1920, 1080, frames);
    std::printf("%-10s %-8s %10.3f %10.3f   (conversion + libx264 superfast/zerolatency)\n", "1920x1080", "encode",
                e.medianMs, e.p99Ms);
    return 0;
}
