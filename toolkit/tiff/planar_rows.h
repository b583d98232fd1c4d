// Rows of images whose samples are stored in separate planes, each plane in its own strips: one decoded
// strip per colour plane is held, and each row is interleaved from them into the decoded-row layout.
// Extra planes (alpha and the like) are never decoded. The strips themselves come from the target's
// strip decoder.
#pragma once

#include <cstdint>

#include "toolkit/tiff/first_directory.h"

// Decodes strip index (counted over every plane, as the directory lists them) into out, which holds
// bytes bytes: the strip's rows of one plane, 16-bit samples in the machine's order. ResultSuccess when
// all of them were decoded.
using StripDecoder = int32_t (*)(void* context, uint32_t strip, uint8_t* out, uint64_t bytes);

struct PlanarRows {
    TiffDirectory directory;
    StripDecoder decode;
    void* context;
    uint64_t planeRowBytes;
    uint8_t* strips[4];     // one decoded strip per colour plane
    int64_t stripHeld;      // which strip of a plane they hold, -1 for none
};

// ResultSuccess or ResultNoMemory; release with closePlanarRows on every path.
int32_t openPlanarRows(PlanarRows* rows, const TiffDirectory& directory, StripDecoder decode, void* context);
int32_t readPlanarRow(PlanarRows* rows, uint32_t row, uint8_t* out);
void closePlanarRows(PlanarRows* rows);
