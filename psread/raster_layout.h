// How a hexadecimal image of a given bits per pixel is laid out: bytes per row and its grey palette.
#pragma once

#include <cstdint>

struct RasterLayout {
    int64_t bytesPerRow;  // zero or less for a width of zero or less: such rows decode nothing
    int32_t greyCount;    // palette entries; 0 for the direct-colour layouts
    int32_t greyStep;     // entry i is the grey i x greyStep
};

// false for a bits per pixel this module does not read (anything but 1, 4, 8, 24 and 32).
bool rasterLayoutFor(int32_t bitsPerPixel, int32_t width, RasterLayout* layout);
