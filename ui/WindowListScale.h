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
    // The row's radio, as large as the main page's.
    static int radioSide(int screenSide);
    // The slim scroll bar's width: 6 pixels, enlarged above 1920.
    static int scrollBarWidth(int screenSide);
};
