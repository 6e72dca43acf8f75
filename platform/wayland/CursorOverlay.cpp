/*
 * Blends a cursor image into a BGRx frame in place, saving the covered pixels first so that the
 * next paint or restore puts them back before anything else is drawn. m_area, m_frameSize and
 * m_under describe that saved rectangle; an empty m_area means nothing is saved.
 */
#include "CursorOverlay.h"

#include "StreamCursor.h"

#include <algorithm>
#include <cstring>

void CursorOverlay::paint(uint8_t *frame, const QSize &size, const StreamCursor &cursor)
{
    restore(frame, size);
    if (!cursor.isVisible())
        return;
    const QPoint topLeft = cursor.position() - cursor.hotspot();
    const QRect image(topLeft, cursor.size());
    const QRect area = image.intersected(QRect(QPoint(0, 0), size));
    if (area.isEmpty())
        return;

    m_area = area;
    m_frameSize = size;
    // One uint32_t for each covered pixel, its four bytes copied row by row.
    m_under.resize(size_t(area.width()) * size_t(area.height()));
    const uint8_t *pixels = cursor.image().data();
    uint32_t *under = m_under.data();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        uint8_t *d = frame + (size_t(y) * size_t(size.width()) + size_t(area.left())) * 4;
        std::memcpy(under, d, size_t(area.width()) * 4);
        under += area.width();
        const uint8_t *s = pixels + (size_t(y - topLeft.y()) * size_t(image.width()) + size_t(area.left() - topLeft.x())) * 4;
        for (int x = 0; x < area.width(); ++x, s += 4, d += 4) {
            // Premultiplied over: each channel is the cursor's plus the frame's scaled by 255
            // minus alpha, rounded; alpha 128 over 200 adds (200*127+127)/255 = 100.
            const unsigned keep = 255u - s[3];
            // Clamped: an image that is not truly premultiplied must not wrap.
            for (int c = 0; c < 3; ++c)
                d[c] = uint8_t(std::min(255u, s[c] + (d[c] * keep + 127u) / 255u));
            // The result stays opaque whatever the cursor's alpha.
            d[3] = 0xFF;
        }
    }
}

void CursorOverlay::restore(uint8_t *frame, const QSize &size)
{
    if (m_area.isEmpty())
        return;
    // A picture of another size is a new one, which holds no pointer.
    if (size == m_frameSize) {
        const uint32_t *under = m_under.data();
        for (int y = m_area.top(); y <= m_area.bottom(); ++y, under += m_area.width())
            std::memcpy(frame + (size_t(y) * size_t(size.width()) + size_t(m_area.left())) * 4, under,
                        size_t(m_area.width()) * 4);
    }
    // Cleared in both cases, so a second restore does not write the saved pixels again.
    forget();
}

void CursorOverlay::forget()
{
    m_area = QRect();
}
