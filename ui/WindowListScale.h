#pragma once

// Sizes of the application-window list for a screen whose larger side is S
// pixels: the base sizes up to S = 960, scaled by S / 1920 above.
struct WindowListScale
{
    static int rowSize(int screenSide);
    static float itemScale(int screenSide);
    static int elideWidth(int screenSide);
    static int iconSide(int screenSide);
    static int fontPixels(int screenSide);
};
