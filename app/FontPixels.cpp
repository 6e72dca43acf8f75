/*
 * Copies the widget's font, changes only its pixel size and weight, and sets it back.
 */
#include "FontPixels.h"

#include <QWidget>

void setFontPixels(QWidget *widget, int pixels, int weight)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    widget->setFont(font);
}
