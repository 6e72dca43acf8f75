#pragma once

#include "PictureView.h"

#include <memory>
#include <vector>

class BandPool;

struct SwsContext;

// 32-bit pixels (B, G, R or R, G, B and an ignored fourth byte; rows
// top-down, any stride) to YUV 4:2:0 planar, BT.601 limited range.
class FrameConverter
{
public:
    enum class Method { Automatic, Swscale, Libyuv };

    // Automatic picks the method for the sizes; Libyuv needs equal sizes.
    // Libyuv converts in horizontal bands on that many threads (the caller's
    // and a pool made here); 0 picks them for the processors this process
    // may use. The picture is the same for any band count.
    FrameConverter(int inputWidth, int inputHeight, int outputWidth, int outputHeight,
                   Method method = Method::Automatic, int bands = 0);
    ~FrameConverter();
    FrameConverter(const FrameConverter &) = delete;
    FrameConverter &operator=(const FrameConverter &) = delete;

    bool isValid() const { return m_valid; }
    Method method() const { return m_method; }
    int bands() const { return m_bands; }

    // planes: Y, U, V of an outputWidth x outputHeight picture, laid out as
    // av_frame_get_buffer lays them out: swscale writes whole SIMD blocks, so
    // rows need aligned strides and the planes slack past their last row.
    // The fourth byte of each input pixel is ignored. The picture has the
    // input size; another is not converted.
    void convert(const PictureView &picture, unsigned char *const planes[3], const int strides[3]);
    // Tight rows of B, G, R, A.
    void convert(const unsigned char *bgra, unsigned char *const planes[3], const int strides[3]);

private:
    void convertBands(const PictureView &picture, unsigned char *const planes[3], const int strides[3]);
    void scale(const PictureView &picture, unsigned char *const planes[3], const int strides[3]);
    bool makeScaler(PictureSource::Order order);

    struct SwsDeleter {
        void operator()(SwsContext *context) const;
    };

    int m_inputWidth;
    int m_inputHeight;
    int m_outputWidth;
    int m_outputHeight;
    Method m_method;
    bool m_valid = false;
    std::unique_ptr<SwsContext, SwsDeleter> m_scaler;
    PictureSource::Order m_scalerOrder = PictureSource::Order::Bgr;
    int m_tailRows = 0;
    std::vector<unsigned char> m_tail;
    int m_bands = 1;
    int m_bandRows = 0;
    std::unique_ptr<BandPool> m_pool;
};
