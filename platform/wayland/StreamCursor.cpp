#include "StreamCursor.h"

#include <spa/buffer/meta.h>
#include <spa/param/video/raw.h>

#include <cstring>

namespace {

// Where B, G, R and A sit in a pixel of the format; false for other formats.
bool channelOrder(uint32_t format, int order[4])
{
    switch (format) {
    case SPA_VIDEO_FORMAT_BGRA:
        order[0] = 0, order[1] = 1, order[2] = 2, order[3] = 3;
        return true;
    case SPA_VIDEO_FORMAT_RGBA:
        order[0] = 2, order[1] = 1, order[2] = 0, order[3] = 3;
        return true;
    case SPA_VIDEO_FORMAT_ARGB:
        order[0] = 3, order[1] = 2, order[2] = 1, order[3] = 0;
        return true;
    case SPA_VIDEO_FORMAT_ABGR:
        order[0] = 1, order[1] = 2, order[2] = 3, order[3] = 0;
        return true;
    default:
        return false;
    }
}

} // namespace

bool StreamCursor::update(const spa_meta_cursor &meta, size_t metaBytes)
{
    const bool wasVisible = isVisible();
    const QPoint oldPosition = m_position;
    // The compositor marks a pointer that is hidden or off the stream this way.
    m_visible = spa_meta_cursor_is_valid(&meta);
    if (!m_visible)
        return wasVisible;
    m_position = QPoint(meta.position.x, meta.position.y);
    const bool newImage = meta.bitmap_offset != 0 && takeBitmap(meta, metaBytes);
    return newImage || wasVisible != isVisible() || oldPosition != m_position;
}

// False when the metadata brings no new image (the old one stays).
bool StreamCursor::takeBitmap(const spa_meta_cursor &meta, size_t metaBytes)
{
    if (meta.bitmap_offset < sizeof(spa_meta_cursor) || meta.bitmap_offset > metaBytes
        || metaBytes - meta.bitmap_offset < sizeof(spa_meta_bitmap))
        return false;
    const auto *base = reinterpret_cast<const uint8_t *>(&meta) + meta.bitmap_offset;
    spa_meta_bitmap bitmap;
    std::memcpy(&bitmap, base, sizeof bitmap);
    if (bitmap.format == SPA_VIDEO_FORMAT_UNKNOWN)
        return false;

    m_image.clear();
    m_size = QSize();
    const size_t room = metaBytes - meta.bitmap_offset;
    const int width = int(bitmap.size.width);
    const int height = int(bitmap.size.height);
    int order[4];
    // An image offset of 0 or an empty size is an invisible pointer.
    if (bitmap.offset < sizeof(spa_meta_bitmap) || bitmap.size.width == 0 || bitmap.size.height == 0
        || bitmap.size.width > uint32_t(MaxSide) || bitmap.size.height > uint32_t(MaxSide)
        || bitmap.stride < width * 4 || !channelOrder(bitmap.format, order))
        return true;
    const uint64_t end = uint64_t(bitmap.offset) + uint64_t(height - 1) * uint64_t(bitmap.stride) + uint64_t(width) * 4;
    if (end > room)
        return true;

    m_size = QSize(width, height);
    m_hotspot = QPoint(meta.hotspot.x, meta.hotspot.y);
    m_image.resize(size_t(width) * size_t(height) * 4);
    uint8_t *d = m_image.data();
    for (int y = 0; y < height; ++y) {
        const uint8_t *s = base + bitmap.offset + size_t(y) * size_t(bitmap.stride);
        for (int x = 0; x < width; ++x, s += 4, d += 4) {
            for (int c = 0; c < 4; ++c)
                d[c] = s[order[c]];
        }
    }
    return true;
}
