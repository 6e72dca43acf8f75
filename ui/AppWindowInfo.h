#pragma once

#include "WindowHandle.h"

#include <QPixmap>
#include <QString>

// One application window offered as a cast target.
struct AppWindowInfo
{
    QString title;
    QPixmap icon;
    WindowHandle window = 0;
};
