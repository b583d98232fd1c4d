// Samples to the host's bitmap: which bitmap a plan gives (bits per pixel and palette), and each raw
// sample row turned into one row of it. Every component goes through a table made once from the Decode
// array: a level of 0..255 for direct colour and 8-bit grey, a palette index for indexed images and for
// grey and masks kept at their own depth.
#pragma once

#include <cstdint>

#include "psimage/image_plan.h"

struct PixelLayout {
    int32_t bitsPerPixel;      // 1, 4, 8, 24 or 32
    int32_t paletteCount;      // 0 for direct colour
    uint8_t palette[256 * 4];  // blue, green, red, 0
    uint64_t bytesPerRow;
};

struct PixelConverter {
    const ImagePlan* plan;
    PixelLayout layout;
    uint8_t* tables;  // one table of 2^bitsPerComponent bytes per component, kernel block
    uint32_t tableSize;
    bool identity;  // the row's bytes are the output's bytes as they stand
};

// ResultSuccess, ResultBadFormat (a combination no bitmap takes), ResultNoMemory.
int32_t startPixelConverter(PixelConverter* converter, const ImagePlan* plan);
void releasePixelConverter(PixelConverter* converter);
// The bitmap's layout alone, for the description of the file.
bool pixelLayoutFor(const ImagePlan* plan, PixelLayout* layout);
// samples: one row as SampleReader gives it; out: layout.bytesPerRow bytes.
void convertRow(const PixelConverter* converter, const uint8_t* samples, uint32_t planeRowBytes, uint8_t* out);
