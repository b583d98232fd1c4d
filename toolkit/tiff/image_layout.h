// Sizes of rows and images in the layouts the companion delivers.
#pragma once

#include <cstdint>

struct TiffImage;

// Bytes of one delivered row, padded to whole bytes only.
uint32_t rowBytes(int32_t width, int32_t bitsPerPixel);
// Bytes of the whole image with every row padded to a multiple of 4; false when that does not fit in
// 32 bits or the geometry is not positive.
bool paddedImageSize(int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t* size);
// Zeroes the bits after the last pixel of a 1- or 4-bit row, so rows never carry stray padding.
void clearRowPadding(uint8_t* row, int32_t width, int32_t bitsPerPixel);
// Fills the grey palette of a 1-, 4- or 8-bit grey image: black to white in 2, 16 or 256 steps.
void makeGreyPalette(TiffImage* image);
