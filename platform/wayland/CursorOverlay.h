#pragma once

#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

class StreamCursor;

// Draws a stream's pointer into a picture and can take it out again: the
// pixels it covers are kept, so a pointer that moves over a still picture
// is redrawn without a fresh copy of the picture.
class CursorOverlay
{
public:
    // Blends the pointer in (its hotspot at its position, clipped to the
    // picture), after putting back what the last paint covered. frame: rows
    // of size.width() x 4 bytes, B, G, R and an opaque fourth byte.
    void paint(uint8_t *frame, const QSize &size, const StreamCursor &cursor);
    // Puts back what the last paint covered.
    void restore(uint8_t *frame, const QSize &size);
    // The picture was replaced: there is nothing to put back.
    void forget();
    bool isPainted() const { return !m_area.isEmpty(); }

private:
    QRect m_area;
    QSize m_frameSize;
    std::vector<uint32_t> m_under;
};
