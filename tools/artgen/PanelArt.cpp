#include "PanelArt.h"

#include "ArtShapes.h"

#include <QRectF>

QImage PanelArt::dialog(QSize size, int margin)
{
    QImage image = ArtShapes::canvas(size);
    const QRectF panel(margin, margin, size.width() - 2 * margin, size.height() - 2 * margin);
    // The shadow stays inside the margin, however narrow.
    ArtShapes::shadowedPanel(image, panel, 8, margin * 4 / 5);
    return image;
}

QImage PanelArt::appList()
{
    // The list sits at (36, 31) .. (336, 263); the panel frames it closely.
    QImage image = ArtShapes::canvas({366, 294});
    ArtShapes::shadowedPanel(image, QRectF(24, 18, 324, 258), 6, 18);
    return image;
}
