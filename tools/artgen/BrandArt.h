#pragma once

#include <QImage>

// The product's own marks: icon, logo, spinner and the plain backgrounds.
class BrandArt
{
public:
    static QImage icon();
    static QImage logo();
    static QImage spinner();
    static QImage background();
    static QImage aboutBackground();
};
