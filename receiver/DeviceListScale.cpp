/*
 * Derives the list's sizes from the screen's larger side S. Integer and float arithmetic use the
 * same ratio S / 1920, and the base sizes are kept for S up to 960.
 */
#include "DeviceListScale.h"

namespace {
constexpr int ScalingFrom = 960;
constexpr int ReferenceSide = 1920;
constexpr int BaseRowHeight = 80;
constexpr float BaseElideWidth = 310;
constexpr float BaseFontPixels = 22;
} // namespace

float DeviceListScale::scale(int screenSide)
{
    return screenSide > ScalingFrom ? float(screenSide) / ReferenceSide : 1.0f;
}

int DeviceListScale::rowHeight(int screenSide)
{
    // Multiplying before dividing keeps the integer result close: S = 2560 gives 2560 * 80 / 1920
    // = 106 (106.67 truncated).
    return screenSide > ScalingFrom ? screenSide * BaseRowHeight / ReferenceSide : BaseRowHeight;
}

int DeviceListScale::elideWidth(int screenSide)
{
    return screenSide > ScalingFrom ? int(float(screenSide) * BaseElideWidth / ReferenceSide) : int(BaseElideWidth);
}

int DeviceListScale::fontPixels(int screenSide)
{
    // Truncates the scaled size: S = 2560 gives 1.333 * 22 = 29 pixels.
    return int(scale(screenSide) * BaseFontPixels);
}
