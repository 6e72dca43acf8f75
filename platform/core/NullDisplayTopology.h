#pragma once

#include "DisplayTopology.h"

// No display configuration to read or change.
class NullDisplayTopology : public DisplayTopology
{
public:
    bool devices(QVector<DisplayDevice> *) const override { return false; }
    bool setMode(const QString &, const QSize &) override { return false; }
    bool extend() override { return false; }
    bool restore() override { return false; }
};
