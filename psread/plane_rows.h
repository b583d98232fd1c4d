// Rows of interleaved pixels assembled from separate colour planes, whose data procedures take turns
// in units of one string each: unit bytes of the first plane, then of the second, and so on.
#pragma once

#include <cstdint>

#include "psread/hex_digit_source.h"

struct PlaneRounds {
    HexDigitSource* source;
    uint8_t* round;  // one unit of every plane: planes x unitBytes bytes
    int32_t planes;
    uint32_t unitBytes;
    uint64_t samplesPerPlane;  // width x height: what each plane gives in all
    uint64_t sample;           // samples of each plane taken so far
};

// Fills row with the next width pixels, planes bytes each, in component order. false when a digit is
// needed and no byte is left.
bool decodePlanarRow(PlaneRounds* rounds, uint8_t* row, int64_t width);
