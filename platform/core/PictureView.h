#pragma once

#include "PictureCopy.h"

#include <QSize>

// A picture in memory someone else owns, as it lies there: rows top-down,
// stride bytes apart, 4 bytes a pixel in the given byte order, the fourth
// never read. The grabbers' own pictures are tight rows of B, G, R; a
// stream's buffer has the stride and the order the stream agreed on.
struct PictureView
{
    const unsigned char *data = nullptr; // the first pixel
    int stride = 0;
    QSize size;
    PictureSource::Order order = PictureSource::Order::Bgr;

    bool isNull() const { return !data || size.isEmpty(); }

    // Tight rows of B, G, R and a fourth byte; null for no pixels.
    static PictureView tight(const unsigned char *pixels, const QSize &size);
    // area of source, which must fit it (pictureFits); null where it does not.
    static PictureView of(const PictureSource &source, const QRect &area);

    // Copies the picture into tight rows of B, G, R and an opaque fourth
    // byte, size.width() x 4 bytes each. False, with nothing copied, for a
    // null view.
    bool copyTo(unsigned char *dest) const;
};
