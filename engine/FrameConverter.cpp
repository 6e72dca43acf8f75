#include "FrameConverter.h"

#include "BandPool.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libswscale/swscale.h>
}
#include <libyuv/convert.h>

#include <algorithm>
#include <cstring>

namespace {

// swscale's SIMD paths read up to 32 bytes past the end of the last row
// (odd widths, tiny frames); the caller's frame has no such slack.
constexpr int OverreadMargin = 64;

FrameConverter::Method chooseMethod(int inputWidth, int inputHeight, int outputWidth, int outputHeight)
{
    // libyuv converts a same-size frame over ten times faster than swscale;
    // only swscale scales.
    const bool sameSize = inputWidth == outputWidth && inputHeight == outputHeight;
    return sameSize ? FrameConverter::Method::Libyuv : FrameConverter::Method::Swscale;
}

// More threads than this only contend for memory bandwidth.
constexpr int MostBands = 4;
// Below this a band costs more in hand-over than it saves.
constexpr int FewestBandRows = 32;

int automaticBands()
{
    return std::max(1, std::min(MostBands, av_cpu_count()));
}

// Rows per band: even, so that no band splits a chroma row pair, and only as
// many bands as have rows.
int rowsPerBand(int height, int bands)
{
    const int rows = (height + bands - 1) / bands;
    return std::max(FewestBandRows, rows + (rows & 1));
}

} // namespace

void FrameConverter::SwsDeleter::operator()(SwsContext *context) const
{
    sws_freeContext(context);
}

FrameConverter::FrameConverter(int inputWidth, int inputHeight, int outputWidth, int outputHeight, Method method,
                               int bands)
    : m_inputWidth(inputWidth)
    , m_inputHeight(inputHeight)
    , m_outputWidth(outputWidth)
    , m_outputHeight(outputHeight)
    , m_method(method == Method::Automatic ? chooseMethod(inputWidth, inputHeight, outputWidth, outputHeight)
                                           : method)
{
    if (inputWidth < 1 || inputHeight < 1 || outputWidth < 1 || outputHeight < 1)
        return;
    if (m_method == Method::Swscale) {
        m_valid = makeScaler(PictureSource::Order::Bgr);
        const int stride = inputWidth * 4;
        m_tailRows = std::min(inputHeight, (OverreadMargin + stride - 1) / stride);
        m_tail.resize(static_cast<size_t>(m_tailRows) * stride + OverreadMargin);
    } else {
        m_valid = inputWidth == outputWidth && inputHeight == outputHeight;
        m_bandRows = rowsPerBand(inputHeight, bands > 0 ? bands : automaticBands());
        m_bands = (inputHeight + m_bandRows - 1) / m_bandRows;
        if (m_valid && m_bands > 1)
            m_pool = std::make_unique<BandPool>(m_bands - 1);
        else
            m_bands = 1;
    }
}

FrameConverter::~FrameConverter() = default;

bool FrameConverter::makeScaler(PictureSource::Order order)
{
    // With an odd width the paired chroma input would take the last pixel's
    // partner from the next row; full chroma input avoids that.
    const int flags = SWS_FAST_BILINEAR | (m_inputWidth % 2 ? SWS_FULL_CHR_H_INP : 0);
    const AVPixelFormat format = order == PictureSource::Order::Bgr ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGBA;
    m_scaler.reset(sws_getContext(m_inputWidth, m_inputHeight, format, m_outputWidth, m_outputHeight,
                                  AV_PIX_FMT_YUV420P, flags, nullptr, nullptr, nullptr));
    m_scalerOrder = order;
    return m_scaler != nullptr;
}

void FrameConverter::convert(const unsigned char *bgra, unsigned char *const planes[3], const int strides[3])
{
    convert(PictureView::tight(bgra, QSize(m_inputWidth, m_inputHeight)), planes, strides);
}

void FrameConverter::convert(const PictureView &picture, unsigned char *const planes[3], const int strides[3])
{
    if (!m_valid || picture.isNull() || picture.size != QSize(m_inputWidth, m_inputHeight)
        || picture.stride < m_inputWidth * 4)
        return;
    if (m_method == Method::Libyuv)
        convertBands(picture, planes, strides);
    else
        scale(picture, planes, strides);
}

void FrameConverter::scale(const PictureView &picture, unsigned char *const planes[3], const int strides[3])
{
    // A stream's byte order is known only with its pictures.
    if (picture.order != m_scalerOrder && !makeScaler(picture.order)) {
        m_valid = false;
        return;
    }
    // The last rows go in as a second slice from a padded copy, so the
    // overread of either slice stays inside readable memory.
    const int rowBytes = m_inputWidth * 4;
    const int headRows = m_inputHeight - m_tailRows;
    if (headRows > 0) {
        const uint8_t *const head[1] = {picture.data};
        const int headStride[1] = {picture.stride};
        sws_scale(m_scaler.get(), head, headStride, 0, headRows, planes, strides);
    }
    unsigned char *tailRow = m_tail.data();
    for (int y = headRows; y < m_inputHeight; ++y, tailRow += rowBytes)
        std::memcpy(tailRow, picture.data + size_t(y) * size_t(picture.stride), size_t(rowBytes));
    const size_t tailBytes = static_cast<size_t>(m_tailRows) * rowBytes;
    // Repeating the last pixel keeps the colour of edge averages.
    for (size_t p = tailBytes; p < m_tail.size(); p += 4)
        std::memcpy(&m_tail[p], &m_tail[tailBytes - 4], 4);
    const uint8_t *const tail[1] = {m_tail.data()};
    const int tailStride[1] = {rowBytes};
    sws_scale(m_scaler.get(), tail, tailStride, headRows, m_tailRows, planes, strides);
}

// libyuv converts row pair by row pair (an odd last row alone), so bands that
// start on even rows give the same bytes as one call over the whole frame.
void FrameConverter::convertBands(const PictureView &picture, unsigned char *const planes[3], const int strides[3])
{
    struct Frame {
        const PictureView *picture;
        unsigned char *const *planes;
        const int *strides;
    } const frame{&picture, planes, strides};
    // Two pointers fit std::function's own storage: no allocation per frame.
    const auto band = [this, &frame](int index) {
        const PictureView &in = *frame.picture;
        const int top = index * m_bandRows;
        const int rows = std::min(m_bandRows, m_inputHeight - top);
        const int chromaTop = top / 2;
        const int *s = frame.strides;
        const uint8_t *source = in.data + size_t(top) * size_t(in.stride);
        uint8_t *y = frame.planes[0] + size_t(top) * s[0];
        uint8_t *u = frame.planes[1] + size_t(chromaTop) * s[1];
        uint8_t *v = frame.planes[2] + size_t(chromaTop) * s[2];
        // libyuv names formats by word order: its ARGB is B, G, R, A in
        // memory, its ABGR R, G, B, A.
        if (in.order == PictureSource::Order::Bgr)
            libyuv::ARGBToI420(source, in.stride, y, s[0], u, s[1], v, s[2], m_inputWidth, rows);
        else
            libyuv::ABGRToI420(source, in.stride, y, s[0], u, s[1], v, s[2], m_inputWidth, rows);
    };
    if (m_pool)
        m_pool->run(m_bands, band);
    else
        band(0);
}
