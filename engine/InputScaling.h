#pragma once

#include <QPoint>
#include <QSize>

class XcbConnection;

// The screen the receiver's positions are mapped to: the primary monitor,
// or while the extended screen is cast the one right of it.
struct ScreenGeometry
{
    QSize primarySize;
    QPoint primaryOrigin; // root position of the primary monitor's top-left
    bool extended = false;

    bool isValid() const { return !primarySize.isEmpty(); }

    // The primary monitor as RandR reports it now, and the extended setting.
    static ScreenGeometry current(const XcbConnection &connection);
};

// The receiver describes positions in this frame.
constexpr int InputFrameWidth = 1920;
constexpr int InputFrameHeight = 1080;

enum class Scaling { Rounded, Truncated };

// A receiver position in root coordinates. Positions beyond the frame are
// taken as its last row or column, and the result always lies on the target
// monitor, whatever its size.
QPoint scaleToScreen(quint16 x, quint16 y, const ScreenGeometry &screen, Scaling scaling);
