#pragma once

#include <QRect>
#include <QSize>

// The primary screen's full geometry (not the available area), or an empty
// rectangle when there is no screen. Windows that scale with the screen
// measure it here.
QRect primaryScreenGeometry();
QSize primaryScreenSize();

// The larger side of primaryScreenSize(): the S of the scaling rules.
int primaryScreenSide();
