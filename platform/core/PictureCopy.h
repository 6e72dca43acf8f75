#pragma once

#include <QRect>

#include <cstddef>
#include <cstdint>

// One picture in a stream buffer as PipeWire hands it over, and the copy of
// it (or of its crop rectangle) into tight rows of B, G, R and an opaque
// fourth byte, the layout the grabbers give the video loop.
struct PictureSource
{
    // The byte order of each 32-bit pixel; the fourth byte is never read.
    enum class Order { Bgr, Rgb };

    const unsigned char *data = nullptr; // the buffer's mapped memory
    size_t bytes = 0;                    // its mapped size
    size_t offset = 0;                   // where the picture starts
    int stride = 0;                      // bytes from one row to the next
    int width = 0;
    int height = 0;
    Order order = Order::Bgr;
};

// The part of the picture to copy: crop (in picture coordinates) clipped to
// the picture; the whole picture for an invalid crop. Empty when nothing is left.
QRect pictureArea(const PictureSource &source, const QRect &crop);
// Whether area lies within the picture and its rows within the buffer.
bool pictureFits(const PictureSource &source, const QRect &area);
// Copies area into dest, area.width() x 4 bytes a row. False, with nothing
// copied, when the area does not fit.
bool copyPicture(const PictureSource &source, const QRect &area, unsigned char *dest);
