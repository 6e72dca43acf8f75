#pragma once

#include "DisplayTopology.h"
#include "RandrScreen.h"

#include <memory>

// The display configuration as RandR 1.5 monitors on one X screen: a mode is
// a monitor's size, extending grows the screen to hold every monitor.
class RandrDisplayTopology : public DisplayTopology
{
public:
    explicit RandrDisplayTopology(std::unique_ptr<RandrScreen> screen);

    bool devices(QVector<DisplayDevice> *devices) const override;
    bool setMode(const QString &device, const QSize &size) override;
    bool extend() override;
    bool restore() override;

private:
    // Grows the screen, never shrinks it, to hold the rectangle.
    bool growToHold(const QRect &rect);

    std::unique_ptr<RandrScreen> m_screen;
};
