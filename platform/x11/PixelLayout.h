#pragma once

#include <cstdint>

#include <xcb/xcb.h>

// Whether images of this depth come from the server as 32-bit little-endian
// pixels (bytes B, G, R, X), the one layout the grabbers copy.
bool isBgrx32(xcb_connection_t *c, uint8_t depth);

// Copies pixels with the alpha byte set opaque (the server leaves it undefined).
void copyOpaque(const uint32_t *src, uint32_t *dst, int count);
