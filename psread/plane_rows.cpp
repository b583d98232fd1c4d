// Separate planes to interleaved rows, one round of units at a time. The last round decodes no further
// than the last sample the image needs: the earlier planes' units whole, as their digits stand in front
// of the last plane's, and the last plane's unit only as far as the image goes.
#include "psread/plane_rows.h"

namespace {

bool decodeRound(PlaneRounds* rounds) {
    const uint64_t remaining = rounds->samplesPerPlane - rounds->sample;
    for (int32_t plane = 0; plane < rounds->planes; ++plane) {
        const bool lastPlane = plane == rounds->planes - 1;
        const uint64_t count = lastPlane && remaining < rounds->unitBytes ? remaining : rounds->unitBytes;
        if (!decodeHexBytes(rounds->source, rounds->round + uint64_t(plane) * rounds->unitBytes, count)) return false;
    }
    return true;
}

}  // namespace

bool decodePlanarRow(PlaneRounds* rounds, uint8_t* row, int64_t width) {
    const uint32_t planes = uint32_t(rounds->planes);
    for (int64_t x = 0; x < width;) {
        const uint32_t offset = uint32_t(rounds->sample % rounds->unitBytes);
        if (offset == 0 && !decodeRound(rounds)) return false;
        const uint64_t inUnit = rounds->unitBytes - offset;
        const uint64_t run = uint64_t(width - x) < inUnit ? uint64_t(width - x) : inUnit;
        for (uint32_t plane = 0; plane < planes; ++plane) {
            const uint8_t* from = rounds->round + uint64_t(plane) * rounds->unitBytes + offset;
            uint8_t* to = row + uint64_t(x) * planes + plane;
            for (uint64_t i = 0; i < run; ++i) to[i * planes] = from[i];
        }
        x += int64_t(run);
        rounds->sample += run;
    }
    return true;
}
