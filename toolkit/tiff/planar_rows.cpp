// Separate planes interleaved into decoded rows.
#include "toolkit/tiff/planar_rows.h"

#include <cstring>
#include <new>

#include "filter/result_codes.h"

namespace {

uint64_t stripBytesOf(const PlanarRows& rows) { return rows.planeRowBytes * rows.directory.rowsPerStrip; }

int32_t holdStrip(PlanarRows* rows, uint32_t stripOfPlane) {
    const TiffDirectory& d = rows->directory;
    // Rounds up, as the last strip may be short: 10 rows in strips of 4 make 3 strips, the last
    // with 2 rows from row 8.
    const uint32_t stripsPerPlane = (d.height + d.rowsPerStrip - 1) / d.rowsPerStrip;
    const uint32_t top = stripOfPlane * d.rowsPerStrip;
    const uint32_t stripRows = d.height - top < d.rowsPerStrip ? d.height - top : d.rowsPerStrip;
    // Cleared before decoding, since a failure partway leaves planes of two different strips in
    // the buffers; the next read then decodes again instead of mixing them.
    rows->stripHeld = -1;
    for (uint32_t plane = 0; plane < d.colourSamples; ++plane) {
        // Strips are counted plane after plane: with 3 strips per plane, strip 1 of plane 2 is
        // index 7.
        const int32_t decoded = rows->decode(rows->context, plane * stripsPerPlane + stripOfPlane, rows->strips[plane],
                                             rows->planeRowBytes * stripRows);
        if (decoded != ResultSuccess) return decoded;
    }
    rows->stripHeld = stripOfPlane;
    return ResultSuccess;
}

}  // namespace

// The strip pointers start out null, so closePlanarRows can release what was allocated when a
// later plane's buffer fails.
int32_t openPlanarRows(PlanarRows* rows, const TiffDirectory& directory, StripDecoder decode, void* context) {
    *rows = PlanarRows{directory, decode, context, (uint64_t(directory.width) * directory.bitsPerSample + 7) / 8,
                       {}, -1};
    for (uint32_t plane = 0; plane < directory.colourSamples; ++plane) {
        rows->strips[plane] = new (std::nothrow) uint8_t[size_t(stripBytesOf(*rows))];
        if (rows->strips[plane] == nullptr) return ResultNoMemory;
    }
    return ResultSuccess;
}

int32_t readPlanarRow(PlanarRows* rows, uint32_t row, uint8_t* out) {
    const TiffDirectory& d = rows->directory;
    const uint32_t strip = row / d.rowsPerStrip;
    // Rows read top to bottom decode each strip once; going back to an earlier strip decodes it
    // again.
    if (rows->stripHeld != int64_t(strip)) {
        const int32_t held = holdStrip(rows, strip);
        if (held != ResultSuccess) return held;
    }
    const uint64_t at = uint64_t(row - strip * d.rowsPerStrip) * rows->planeRowBytes;
    const uint32_t samples = d.colourSamples;
    if (d.bitsPerSample >= 8) {
        const uint32_t sampleBytes = d.bitsPerSample / 8u;
        for (uint32_t plane = 0; plane < samples; ++plane) {
            const uint8_t* from = rows->strips[plane] + at;
            for (uint32_t x = 0; x < d.width; ++x)
                std::memcpy(out + (uint64_t(x) * samples + plane) * sampleBytes, from + uint64_t(x) * sampleBytes,
                            sampleBytes);
        }
        return ResultSuccess;
    }
    // Samples below 8 bits, packed high bit first in both layouts.
    const uint32_t bits = d.bitsPerSample;
    // Samples are merged in with OR, so the row must start as zeros; unused bits of its last byte
    // stay zero too.
    std::memset(out, 0, size_t((uint64_t(d.width) * samples * bits + 7) / 8));
    for (uint32_t plane = 0; plane < samples; ++plane) {
        const uint8_t* from = rows->strips[plane] + at;
        for (uint32_t x = 0; x < d.width; ++x) {
            const uint64_t inBit = uint64_t(x) * bits;
            // Samples of 1, 2 or 4 bits never cross a byte. With 3 planes of 4 bits, pixel 1 of
            // plane 2 is the low half of byte 0 and goes to bit 20, the low half of byte 2.
            const uint32_t value = uint32_t(from[inBit / 8] >> (8 - bits - inBit % 8)) & ((1u << bits) - 1);
            const uint64_t outBit = (uint64_t(x) * samples + plane) * bits;
            out[outBit / 8] = uint8_t(out[outBit / 8] | value << (8 - bits - outBit % 8));
        }
    }
    return ResultSuccess;
}

void closePlanarRows(PlanarRows* rows) {
    for (uint8_t*& strip : rows->strips) {
        delete[] strip;
        strip = nullptr;
    }
}
