#pragma once

#include <QSize>

#include <vector>

// Y, U and V planes of a 4:2:0 picture laid out as the encoder's pictures
// (rows aligned, slack past the last one, which swscale writes into),
// pre-filled so that a stray write anywhere (padding included) shows up as a
// difference.
struct YuvPlanes {
    explicit YuvPlanes(const QSize &size)
    {
        const int chromaWidth = (size.width() + 1) / 2;
        const int chromaHeight = (size.height() + 1) / 2;
        strides[0] = (size.width() + 63) / 64 * 64;
        strides[1] = strides[2] = (chromaWidth + 63) / 64 * 64;
        const int rows[3] = {size.height(), chromaHeight, chromaHeight};
        for (int i = 0; i < 3; ++i) {
            memory[i].assign(size_t(strides[i]) * size_t(rows[i]) + 64, 0xA5);
            planes[i] = memory[i].data();
        }
    }
    bool operator==(const YuvPlanes &other) const
    {
        return memory[0] == other.memory[0] && memory[1] == other.memory[1] && memory[2] == other.memory[2];
    }

    std::vector<unsigned char> memory[3];
    unsigned char *planes[3];
    int strides[3];
};
