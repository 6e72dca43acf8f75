#pragma once

#include <QPoint>
#include <QSize>

#include <cstdint>
#include <vector>

struct spa_meta_cursor;

// The pointer as a screen cast stream describes it beside its pictures: the
// position (in stream coordinates), the image with its hotspot, and whether
// it is over the stream at all. The image is kept as premultiplied B, G, R,
// A bytes, whatever order the stream used.
class StreamCursor
{
public:
    static constexpr int MaxSide = 256;

    // Takes in one buffer's cursor metadata of metaBytes bytes. An image
    // that does not fit in the metadata or is larger than MaxSide leaves
    // the pointer without one. True when anything changed.
    bool update(const spa_meta_cursor &meta, size_t metaBytes);

    bool isVisible() const { return m_visible && !m_image.empty(); }
    QPoint position() const { return m_position; }
    QPoint hotspot() const { return m_hotspot; }
    QSize size() const { return m_size; }
    const std::vector<uint8_t> &image() const { return m_image; }

private:
    bool takeBitmap(const spa_meta_cursor &meta, size_t metaBytes);

    bool m_visible = false;
    QPoint m_position;
    QPoint m_hotspot;
    QSize m_size;
    std::vector<uint8_t> m_image;
};
