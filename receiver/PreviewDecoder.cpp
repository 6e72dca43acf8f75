#include "PreviewDecoder.h"

#include "QsLog.h"

#include <QBuffer>
#include <QImageReader>

QImage PreviewDecoder::decode(const QByteArray &jpeg, const QSize &scaledSize)
{
    QBuffer device;
    device.setData(jpeg);
    device.open(QIODevice::ReadOnly);
    // JPEG and nothing else: the format is not guessed from the bytes.
    QImageReader reader(&device, "jpeg");
    reader.setAutoDetectImageFormat(false);
    // canRead() only looks at the start marker, so bytes that are no JPEG
    // at all do not reach the decoder's own complaints.
    if (!reader.canRead()) {
        refuse("not a JPEG", QSize());
        return QImage();
    }
    // Reads the header only.
    const QSize declared = reader.size();
    if (declared.isEmpty()) {
        refuse("no size in its header", QSize());
        return QImage();
    }
    if (declared.width() > MaxSide || declared.height() > MaxSide) {
        refuse("declared size", declared);
        return QImage();
    }
    reader.setScaledSize(scaledSize.expandedTo(QSize(1, 1)).boundedTo(declared));
    const QImage image = reader.read();
    if (image.isNull())
        refuse("undecodable, declared size", declared);
    return image;
}

void PreviewDecoder::refuse(const char *why, const QSize &declared)
{
    quint64 skipped = 0;
    if (!refusals.admit(&skipped))
        return;
    // The size is two numbers of the header, nothing else of the peer's.
    if (declared.isEmpty())
        QLOG_WARN() << "Preview picture refused:" << why << LogRateLimit::more(skipped);
    else
        QLOG_WARN() << "Preview picture refused:" << why << declared.width() << "x" << declared.height()
                    << LogRateLimit::more(skipped);
}
