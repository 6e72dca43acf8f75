/*
 * Checks the server's image layout, and copies pixels with alpha forced to 0xFF.
 */
#include "PixelLayout.h"

bool isBgrx32(xcb_connection_t *c, uint8_t depth)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        // The first format listed for this depth decides; a depth with no listed format is
        // refused.
        if (it.data->depth == depth)
            return it.data->bits_per_pixel == 32;
    }
    return false;
}

void copyOpaque(const uint32_t *src, uint32_t *dst, int count)
{
    for (int i = 0; i < count; ++i)
        dst[i] = src[i] | 0xFF000000u;
}
