#pragma once

#include "ScreenGeometry.h"

#include <QPoint>

// The receiver describes positions in this frame.
constexpr int InputFrameWidth = 1920;
constexpr int InputFrameHeight = 1080;

enum class Scaling { Rounded, Truncated };

// A receiver position in root coordinates. Positions beyond the frame are
// taken as its last row or column, and the result always lies on the target
// monitor, whatever its size.
QPoint scaleToScreen(quint16 x, quint16 y, const ScreenGeometry &screen, Scaling scaling);
