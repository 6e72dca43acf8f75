#pragma once

#include "LogRateLimit.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

// Turns one of the receiver's screen pictures into the image the preview
// shows. A JPEG may declare any size up to 65535 x 65535 in a few hundred
// bytes, and the decoder fills in whatever data is missing, so the size is
// read from the header first and a picture beyond what any screen sends is
// refused undecoded. A progressive JPEG costs a pass over that size for each
// of its scans, so the scans are counted before any decoder sees the bytes.
// The rest is decoded straight at the size it is shown at, which for JPEG is
// cheap (the scaling happens in the DCT).
class PreviewDecoder
{
public:
    // Either side; a 4096 x 4096 picture decoded scaled down takes a
    // fraction of a second.
    static constexpr int MaxSide = 4096;
    // A progressive JPEG of a screen has about ten scans; at 4096 x 4096
    // each costs a few milliseconds.
    static constexpr int MaxScans = 32;

    struct Result {
        // Null when the picture is refused.
        QImage image;
        // Why it was refused, for the log; null when it was not.
        const char *refusal = nullptr;
        // From the picture's header, where the refusal names it.
        QSize declared;
    };

    // Logs nothing and touches nothing shared, so that it may run on a
    // thread its caller leaves behind. The image is never larger than
    // scaledSize, nor than the picture itself: a small picture is stretched
    // on the screen, not here.
    static Result decode(const QByteArray &jpeg, const QSize &scaledSize);

    // The Warn line of a refused picture.
    void report(const Result &result);

private:
    // A receiver that sends nothing else but such pictures gets one line a
    // second.
    LogRateLimit refusals{1, 1000};
};
