// The layouts by bits per pixel. Rows are padded to whole bytes only.
#include "psread/raster_layout.h"

bool rasterLayoutFor(int32_t bitsPerPixel, int32_t width, RasterLayout* layout) {
    // 64-bit, so that no width from a crafted file can wrap a row's size.
    const int64_t w = width;
    switch (bitsPerPixel) {
        case 1: *layout = {(w + 7) / 8, 2, 255}; return true;
        // Grey i x 16: the brightest of the 16 is 240, not white.
        case 4: *layout = {(w + 1) / 2, 16, 16}; return true;
        case 8: *layout = {w, 256, 1}; return true;
        case 24: *layout = {3 * w, 0, 0}; return true;
        case 32: *layout = {4 * w, 0, 0}; return true;
        default: return false;
    }
}
