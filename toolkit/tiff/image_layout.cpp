// Row and image sizes, row padding and grey palettes.
#include "toolkit/tiff/image_layout.h"

#include "toolkit/tiff/tiff_image.h"

uint32_t rowBytes(int32_t width, int32_t bitsPerPixel) {
    return uint32_t((uint64_t(uint32_t(width)) * uint32_t(bitsPerPixel) + 7) / 8);
}

bool paddedImageSize(int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t* size) {
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0) return false;
    // Rounds each row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, and (120 + 31) /
    // 32 * 4 gives 16 bytes.
    const uint64_t stride = (uint64_t(width) * uint64_t(bitsPerPixel) + 31) / 32 * 4;
    const uint64_t total = stride * uint64_t(height);  // at most 2^35 * 2^31: no overflow in 64 bits
    if (total > UINT32_MAX) return false;
    *size = uint32_t(total);
    return true;
}

void clearRowPadding(uint8_t* row, int32_t width, int32_t bitsPerPixel) {
    if (bitsPerPixel != 1 && bitsPerPixel != 4) return;
    const uint32_t usedBits = uint32_t(uint64_t(uint32_t(width)) * uint32_t(bitsPerPixel) % 8);
    if (usedBits == 0) return;
    // Five 1-bit pixels give usedBits 5 and the mask 0xF8, which keeps the five high bits, where
    // the leftmost pixels lie.
    row[rowBytes(width, bitsPerPixel) - 1] &= uint8_t(0xFF << (8 - usedBits));
}

void makeGreyPalette(TiffImage* image) {
    const int32_t count = 1 << image->bitsPerPixel;
    // 255 divides evenly by 1, 15 and 255, giving steps of 255, 17 and 1, so the last entry is
    // exactly white.
    const int32_t step = 255 / (count - 1);
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* entry = image->palette + i * 4;
        entry[0] = entry[1] = entry[2] = uint8_t(i * step);
        entry[3] = 0;
    }
    image->paletteCount = count;
}
