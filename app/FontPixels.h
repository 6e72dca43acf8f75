#pragma once

#include <QFont>

class QWidget;

// Gives the widget its own font at a pixel size, which the forms' point
// sizes give way to when a window scales with the screen.
void setFontPixels(QWidget *widget, int pixels, int weight = QFont::Normal);
