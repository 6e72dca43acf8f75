#pragma once

#include <QImage>
#include <QString>

// The product's own marks: icon, logo, spinner and the plain backgrounds.
class BrandArt
{
public:
    static QImage icon();
    // The icon at side x side pixels, drawn at that size rather than scaled.
    static QImage icon(int side);
    // The icon as SVG, for the scalable size of the desktop's icon theme.
    static bool writeIconSvg(const QString &path);
    static QImage logo();
    static QImage spinner();
    static QImage background();
    static QImage aboutBackground();
};
