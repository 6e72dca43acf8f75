#include "PictureCopy.h"

#include <cstring>

namespace {

uint64_t firstByte(const PictureSource &source, const QRect &area)
{
    return uint64_t(source.offset) + uint64_t(area.y()) * uint64_t(source.stride) + uint64_t(area.x()) * 4;
}

} // namespace

QRect pictureArea(const PictureSource &source, const QRect &crop)
{
    const QRect whole(0, 0, source.width, source.height);
    if (!crop.isValid())
        return whole;
    return crop.intersected(whole);
}

bool pictureFits(const PictureSource &source, const QRect &area)
{
    if (!source.data || area.isEmpty() || source.stride < source.width * 4
        || !QRect(0, 0, source.width, source.height).contains(area))
        return false;
    const uint64_t end = firstByte(source, area) + uint64_t(area.height() - 1) * uint64_t(source.stride)
        + uint64_t(area.width()) * 4;
    return end <= source.bytes;
}

bool copyPicture(const PictureSource &source, const QRect &area, unsigned char *dest)
{
    if (!pictureFits(source, area))
        return false;
    const uint64_t rowBytes = uint64_t(area.width()) * 4;
    const unsigned char *row = source.data + firstByte(source, area);
    for (int y = 0; y < area.height(); ++y, row += source.stride, dest += rowBytes) {
        const unsigned char *s = row;
        unsigned char *d = dest;
        if (source.order == PictureSource::Order::Bgr) {
            for (int x = 0; x < area.width(); ++x, s += 4, d += 4) {
                uint32_t pixel;
                std::memcpy(&pixel, s, 4);
                pixel |= 0xFF000000u;
                std::memcpy(d, &pixel, 4);
            }
        } else {
            for (int x = 0; x < area.width(); ++x, s += 4, d += 4) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
                d[3] = 0xFF;
            }
        }
    }
    return true;
}
