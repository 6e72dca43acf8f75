#pragma once

#include "DisplayDriver.h"

// No way to add a monitor: every request fails, which start-up reads as
// "driver missing".
class NullDisplayDriver : public DisplayDriver
{
public:
    bool plugIn(const QByteArray &) override { return false; }
    bool plugOut() override { return false; }
};
