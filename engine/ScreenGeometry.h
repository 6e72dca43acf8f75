#pragma once

#include <QPoint>
#include <QSize>

class Monitors;

// The screen the receiver's positions are mapped to: the primary monitor,
// or while the extended screen is cast the one right of it.
struct ScreenGeometry
{
    QSize primarySize;
    QPoint primaryOrigin; // root position of the primary monitor's top-left
    bool extended = false;

    bool isValid() const { return !primarySize.isEmpty(); }

    // The primary monitor of those given, and the extended setting.
    static ScreenGeometry of(const Monitors &monitors);
};
