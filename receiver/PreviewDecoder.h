#pragma once

#include "LogRateLimit.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

// Turns one of the receiver's screen pictures into the image the preview
// shows. A JPEG may declare any size up to 65535 x 65535 in a few hundred
// bytes, and the decoder fills in whatever data is missing, so the size is
// read from the header first and a picture beyond what any screen sends is
// refused undecoded. The rest is decoded straight at the size it is shown
// at, which for JPEG is cheap (the scaling happens in the DCT).
class PreviewDecoder
{
public:
    // Either side; a 4096 x 4096 picture decoded scaled down takes a
    // fraction of a second.
    static constexpr int MaxSide = 4096;

    // A null image when the picture is refused (not a JPEG, an empty or too
    // large declared size, or undecodable). Never larger than scaledSize,
    // nor than the picture itself: a small picture is stretched on the
    // screen, not here.
    QImage decode(const QByteArray &jpeg, const QSize &scaledSize);

private:
    void refuse(const char *why, const QSize &declared);

    // A receiver that sends nothing else but such pictures gets one line a
    // second.
    LogRateLimit refusals{1, 1000};
};
