// Rows read strip by strip from the strips' decoded bytes: one decoded strip per plane is held (all
// samples in one plane when they are stored together, one plane per colour sample when they are stored
// apart), and each row is taken from them in the decoded-row layout, planes interleaved. Extra planes
// (alpha and the like) are never decoded. The strips themselves come from a strip decoder: libtiff's,
// or the companion's own on Windows.
#pragma once

#include <cstdint>

#include "toolkit/tiff/first_directory.h"

// Decodes strip index (counted over every plane, as the directory lists them) into out, which holds
// bytes bytes: the strip's rows of one plane, 16-bit samples in the machine's order. ResultSuccess when
// all of them were decoded.
using StripDecoder = int32_t (*)(void* context, uint32_t strip, uint8_t* out, uint64_t bytes);

struct StripRows {
    TiffDirectory directory;
    StripDecoder decode;
    void* context;
    uint32_t planes;  // decoded planes: the colour samples apart, or 1
    uint64_t planeRowBytes;
    uint8_t* strips[kMaxColourSamples];  // one decoded strip per plane
    int64_t stripHeld;                   // which strip of a plane they hold, -1 for none
};

// ResultSuccess or ResultNoMemory; release with closeStripRows on every path.
int32_t openStripRows(StripRows* rows, const TiffDirectory& directory, StripDecoder decode, void* context);
int32_t readStripRow(StripRows* rows, uint32_t row, uint8_t* out);
void closeStripRows(StripRows* rows);
