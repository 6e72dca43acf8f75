#pragma once

#include "DisplayDriver.h"

// No way to add a monitor: every request finds no driver, which start-up
// reads as "driver missing".
class NullDisplayDriver : public DisplayDriver
{
public:
    Result plugIn(const QByteArray &) override { return Result::Missing; }
    Result plugOut() override { return Result::Missing; }
};
