/*
 * Paints one frame of the chosen mode straight into a caller-owned 0x00RRGGBB buffer of m_size
 * pixels, rows top-down. The scroll mode derives every line's words from the line number alone, so
 * any frame can be painted without the ones before it. The noise mode keeps its generator state in
 * m_random, so each call gives new pixels. The solid and quadrant modes paint the same picture
 * every time.
 */
#include "FramePainter.h"

#include <algorithm>

namespace {

constexpr uint32_t Paper = 0xF4F4F0;
constexpr uint32_t Ink = 0x202830;
constexpr int LineHeight = 20;
constexpr int InkTop = 4;
constexpr int InkBottom = 16;
constexpr int Margin = 24;

// A shift-and-xor step on 64-bit state: it updates the state in place and returns the new value. A
// nonzero state never becomes zero.
uint64_t next(uint64_t &state)
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

} // namespace

FramePainter::FramePainter(const AnimatorOptions &options, const QSize &size)
    : m_options(options)
    , m_size(size)
{
}

bool FramePainter::isAnimated() const
{
    // Solid and Quadrants pictures never change, so the caller paints them once.
    return m_options.mode == AnimatorOptions::Mode::Scroll || m_options.mode == AnimatorOptions::Mode::Noise;
}

void FramePainter::paint(uint32_t *pixels, int frame)
{
    switch (m_options.mode) {
    case AnimatorOptions::Mode::Scroll:
        paintScroll(pixels, frame);
        break;
    case AnimatorOptions::Mode::Noise:
        paintNoise(pixels);
        break;
    case AnimatorOptions::Mode::Solid:
        fill(pixels, m_options.colour);
        break;
    case AnimatorOptions::Mode::Quadrants:
        paintQuadrants(pixels);
        break;
    }
}

// A page of text-like lines: each line a row of word blocks whose widths
// follow from the line number, so the page is the same however far it moved.
void FramePainter::paintScroll(uint32_t *pixels, int frame)
{
    const int w = m_size.width();
    for (int y = 0; y < m_size.height(); ++y) {
        uint32_t *row = pixels + y * w;
        std::fill(row, row + w, Paper);
        const int pageRow = frame * ScrollStep + y;
        const int inLine = pageRow % LineHeight;
        // Only rows 4 to 15 of each 20-row line carry ink, which leaves a 4-row paper gap above
        // and below.
        if (inLine < InkTop || inLine >= InkBottom)
            continue;
        // The seed depends only on the line number, so the line draws the same words on every
        // frame it is visible in.
        uint64_t words = 0x2545F4914F6CDD1Dull ^ (uint64_t(pageRow / LineHeight + 1) * 0x9E3779B97F4A7C15ull);
        // This gives a ragged right edge. With w 300, the line ends anywhere from 177 to 276.
        const int lineEnd = w - Margin - int(next(words) % uint64_t(std::max(1, w / 3)));
        for (int x = Margin; x < lineEnd;) {
            // Words are 12 to 71 pixels wide with 9-pixel gaps, and the last word is cut at
            // lineEnd.
            const int word = 12 + int(next(words) % 60);
            std::fill(row + x, row + std::min(x + word, lineEnd), Ink);
            x += word + 9;
        }
    }
}

void FramePainter::paintNoise(uint32_t *pixels)
{
    const int count = m_size.width() * m_size.height();
    // Each 64-bit draw fills two pixels from its low and high halves, masked to 24 bits. An odd
    // count leaves one pixel, which gets its own draw, and a count of 0 paints nothing.
    for (int i = 0; i + 1 < count; i += 2) {
        const uint64_t r = next(m_random);
        pixels[i] = uint32_t(r) & 0xFFFFFF;
        pixels[i + 1] = uint32_t(r >> 32) & 0xFFFFFF;
    }
    if (count % 2)
        pixels[count - 1] = uint32_t(next(m_random)) & 0xFFFFFF;
}

// Red, green / blue, white.
void FramePainter::paintQuadrants(uint32_t *pixels)
{
    const int w = m_size.width();
    const int h = m_size.height();
    for (int y = 0; y < h; ++y) {
        // With an odd height the middle row goes to the bottom half: h 5 gives rows 0 and 1 on
        // top. With an odd width the right half gets the extra column.
        const bool top = y < h / 2;
        uint32_t *row = pixels + y * w;
        std::fill(row, row + w / 2, top ? 0xFF0000u : 0x0000FFu);
        std::fill(row + w / 2, row + w, top ? 0x00FF00u : 0xFFFFFFu);
    }
}

void FramePainter::fill(uint32_t *pixels, uint32_t colour)
{
    std::fill(pixels, pixels + m_size.width() * m_size.height(), colour);
}
