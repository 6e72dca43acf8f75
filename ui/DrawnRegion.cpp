/*
 * Renders a widget into a transparent image and turns every pixel whose alpha reaches minimumAlpha
 * into a QRegion. of paints the widget with its background and children, ignoring any mask, and
 * passes the image to ofImage. ofImage scans row by row and collects horizontal runs of covered
 * pixels. It merges consecutive rows with identical runs into taller rectangles and builds the
 * region in one setRects call.
 */
#include "DrawnRegion.h"

#include <QImage>
#include <QVector>
#include <QWidget>

QRegion DrawnRegion::of(QWidget *widget, int minimumAlpha)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    // Starting fully transparent gives every unpainted pixel alpha 0, so those pixels stay outside
    // the region for any positive minimumAlpha.
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    return ofImage(image, minimumAlpha);
}

QRegion DrawnRegion::ofImage(const QImage &image, int minimumAlpha)
{
    // The conversion fixes the layout at 32 bits per pixel, so each scan line can be read as an
    // array of QRgb whatever format the caller passed.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // One band of rectangles for each run of rows whose covered spans are
    // the same, which keeps the region small for panels with straight sides.
    QVector<QRect> rects;
    QVector<QRect> band;
    QVector<QRect> row;
    auto closeBand = [&] {
        rects += band;
        band.clear();
    };
    for (int y = 0; y < argb.height(); ++y) {
        const auto *pixels = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        row.clear();
        for (int x = 0; x < argb.width();) {
            if (qAlpha(pixels[x]) < minimumAlpha) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < argb.width() && qAlpha(pixels[x]) >= minimumAlpha)
                ++x;
            row << QRect(start, y, x - start, 1);
        }
        // A row continues the band only if it has the same number of runs with the same left and
        // right ends. For example, a run of 2..5 on two rows becomes one rectangle two rows tall,
        // while a later run of 2..6 closes that band and opens a new one.
        bool same = row.size() == band.size();
        for (int i = 0; same && i < row.size(); ++i)
            same = row.at(i).left() == band.at(i).left() && row.at(i).right() == band.at(i).right();
        if (same) {
            for (QRect &r : band)
                r.setBottom(y);
        } else {
            closeBand();
            band = row;
        }
    }
    // The last band is still open when the loop ends.
    closeBand();
    QRegion region;
    // Rectangles are appended band by band from top to bottom and left to right within each band,
    // and the rectangles of a band share their top and bottom.
    region.setRects(rects.constData(), rects.size());
    return region;
}
