// A plain, uncompressed single-strip TIFF of an image, written by the test itself so that previews
// can be made where no TIFF tool runs (under wine).
#pragma once

#include <string>

#include "tests/preview/pnm_pixels.h"

// 1-bit and 8-bit images as grey with 0 = black, 24-bit as RGB.
std::string plainTiff(const PnmPixels& image);
