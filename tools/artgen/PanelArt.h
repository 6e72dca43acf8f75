#pragma once

#include <QImage>
#include <QSize>

// Border images of the frameless windows: a dark rounded panel inside a
// shadow margin. A window stretches its picture over its whole size, so the
// panel is drawn at the window's size and reaches wherever its controls do.
class PanelArt
{
public:
    static QImage dialog(QSize size, int margin);
    static QImage appList();
};
