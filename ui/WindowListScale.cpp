/*
 * Size functions for the application-window list. Each uses its base pixel value unchanged up to a
 * larger screen side of 960, and above that scales it by side / 1920.
 */
#include "WindowListScale.h"

#include <algorithm>

namespace {
constexpr int ScalingFrom = 960;
} // namespace

int WindowListScale::rowSize(int screenSide)
{
    // Integer arithmetic truncates: a side of 2560 gives 2560 * 58 / 1920 = 77, and elideWidth
    // gives 266.
    return screenSide > ScalingFrom ? screenSide * 58 / 1920 : 58;
}

float WindowListScale::itemScale(int screenSide)
{
    return screenSide > ScalingFrom ? float(screenSide) / 1920 : 1.0f;
}

int WindowListScale::elideWidth(int screenSide)
{
    return screenSide > ScalingFrom ? screenSide * 200 / 1920 : 200;
}

int WindowListScale::iconSide(int screenSide)
{
    return int(itemScale(screenSide) * 25);
}

int WindowListScale::fontPixels(int screenSide)
{
    return int(itemScale(screenSide) * 22);
}

int WindowListScale::radioSide(int screenSide)
{
    return int(itemScale(screenSide) * 17);
}

int WindowListScale::scrollBarWidth(int screenSide)
{
    // Between 961 and 1919 the scale is below 1, so the floor keeps at least 6. For example, side
    // 1280 gives int(0.667 * 6) = 4, which becomes 6.
    return std::max(6, int(itemScale(screenSide) * 6));
}
