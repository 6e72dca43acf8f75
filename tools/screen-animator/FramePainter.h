#pragma once

#include "AnimatorOptions.h"

#include <QSize>

#include <cstdint>

// Paints frame number n of a mode into a 0x00RRGGBB picture.
class FramePainter
{
public:
    FramePainter(const AnimatorOptions &options, const QSize &size);

    // Whether the picture changes from frame to frame.
    bool isAnimated() const;
    void paint(uint32_t *pixels, int frame);

    // Scroll mode: how many pixel rows the page moves up per frame.
    static constexpr int ScrollStep = 4;

private:
    void paintScroll(uint32_t *pixels, int frame);
    void paintNoise(uint32_t *pixels);
    void paintQuadrants(uint32_t *pixels);
    void fill(uint32_t *pixels, uint32_t colour);

    AnimatorOptions m_options;
    QSize m_size;
    uint64_t m_random = 0x9E3779B97F4A7C15ull;
};
