#pragma once

#include "PictureCopy.h"

#include <QRect>
#include <QSize>

#include <optional>

struct spa_buffer;

// Where the picture of one screen cast buffer lies: the mapped memory and
// the area to copy (the buffer's crop region when it has one). A window's
// stream (cropped) sends buffers of the monitor's size with the window as
// the crop region, and many of them empty.
struct BufferPicture
{
    PictureSource source;
    QRect area;

    // Nothing for a buffer that carries no picture: no mapped data, an
    // empty or corrupted chunk, a header marked corrupted, an area outside
    // the buffer, and on a cropped stream an empty crop region (a monitor's
    // stream sends an empty region for the whole picture).
    static std::optional<BufferPicture> of(const spa_buffer &buffer, const QSize &streamSize,
                                           PictureSource::Order order, bool cropped);
};
