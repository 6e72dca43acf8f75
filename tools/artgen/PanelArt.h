#pragma once

#include <QImage>
#include <QSize>

// Border images of the frameless windows: a dark rounded panel inside a
// shadow margin that matches the windows' own outer layout margins.
class PanelArt
{
public:
    static QImage dialog(QSize size, int margin);
    static QImage appList();
};
