#pragma once

// Sizes of the device list and its rows for a screen whose larger side is S
// pixels: the base sizes up to S = 960, scaled by S / 1920 above.
struct DeviceListScale
{
    static float scale(int screenSide);
    static int rowHeight(int screenSide);
    static int elideWidth(int screenSide);
    static int fontPixels(int screenSide);
};
