#include "PreviewDecoder.h"

#include "JpegScans.h"
#include "QsLog.h"

#include <QBuffer>
#include <QImageReader>

namespace {
PreviewDecoder::Result refused(const char *why, const QSize &declared = QSize())
{
    PreviewDecoder::Result result;
    result.refusal = why;
    result.declared = declared;
    return result;
}
} // namespace

PreviewDecoder::Result PreviewDecoder::decode(const QByteArray &jpeg, const QSize &scaledSize)
{
    // JPEG and nothing else, and its decoding work bounded before a decoder
    // looks at it.
    if (!jpeg.startsWith(QByteArray("\xff\xd8", 2)))
        return refused("not a JPEG");
    if (JpegScans::count(jpeg, MaxScans) > MaxScans)
        return refused("more than 32 scans");
    static_assert(MaxScans == 32, "the refusal's text names the bound");

    QBuffer device;
    device.setData(jpeg);
    device.open(QIODevice::ReadOnly);
    // The format is not guessed from the bytes.
    QImageReader reader(&device, "jpeg");
    reader.setAutoDetectImageFormat(false);
    // Reads the header only.
    const QSize declared = reader.size();
    if (declared.isEmpty())
        return refused("no size in its header");
    if (declared.width() > MaxSide || declared.height() > MaxSide)
        return refused("declared size", declared);
    reader.setScaledSize(scaledSize.expandedTo(QSize(1, 1)).boundedTo(declared));
    Result result;
    result.image = reader.read();
    if (result.image.isNull())
        return refused("undecodable, declared size", declared);
    return result;
}

void PreviewDecoder::report(const Result &result)
{
    quint64 skipped = 0;
    if (!result.refusal || !refusals.admit(&skipped))
        return;
    // The size is two numbers of the header, nothing else of the peer's.
    if (result.declared.isEmpty())
        QLOG_WARN() << "Preview picture refused:" << result.refusal << LogRateLimit::more(skipped);
    else
        QLOG_WARN() << "Preview picture refused:" << result.refusal << result.declared.width() << "x"
                    << result.declared.height() << LogRateLimit::more(skipped);
}
