// Rows out of decoded strips, separate planes interleaved.
#include "toolkit/tiff/strip_rows.h"

#include <cstring>
#include <new>

#include "filter/result_codes.h"

namespace {

// Sized for a full strip, so a shorter last strip fits in the same buffer.
uint64_t stripBytesOf(const StripRows& rows) { return rows.planeRowBytes * rows.directory.rowsPerStrip; }

// Decodes the same strip of every plane into its own buffer. readStripRow calls this when the row
// it needs lies outside the held strip, so reading rows in order decodes each strip once.
int32_t holdStrip(StripRows* rows, uint32_t stripOfPlane) {
    const TiffDirectory& d = rows->directory;
    // Rounded up so that a partial strip at the foot counts: 100 rows at 32 per strip make 4
    // strips.
    const uint32_t stripsPerPlane = (d.height + d.rowsPerStrip - 1) / d.rowsPerStrip;
    const uint32_t top = stripOfPlane * d.rowsPerStrip;
    // The last strip holds only the rows that remain: with 100 rows at 32 per strip, strip 3
    // starts at row 96 and has 4.
    const uint32_t stripRows = d.height - top < d.rowsPerStrip ? d.height - top : d.rowsPerStrip;
    // Cleared before decoding, because a failure part-way leaves the planes' buffers holding
    // different strips; the next read then decodes again.
    rows->stripHeld = -1;
    for (uint32_t plane = 0; plane < rows->planes; ++plane) {
        // Strips are numbered plane after plane: with 4 strips per plane, strip 1 of plane 2 is
        // index 2 * 4 + 1 = 9.
        const int32_t decoded = rows->decode(rows->context, plane * stripsPerPlane + stripOfPlane, rows->strips[plane],
                                             rows->planeRowBytes * stripRows);
        if (decoded != ResultSuccess) return decoded;
    }
    rows->stripHeld = stripOfPlane;
    return ResultSuccess;
}

}  // namespace

int32_t openStripRows(StripRows* rows, const TiffDirectory& directory, StripDecoder decode, void* context) {
    const uint32_t planes = directory.separatePlanes ? directory.colourSamples : 1;
    const uint32_t samplesPerPlane = directory.separatePlanes ? 1 : directory.samplesPerPixel;
    // Rows are padded to whole bytes: 10 one-bit samples take 2 bytes.
    const uint64_t planeRowBytes = (uint64_t(directory.width) * directory.bitsPerSample * samplesPerPlane + 7) / 8;
    *rows = StripRows{directory, decode, context, planes, planeRowBytes, {}, -1};
    for (uint32_t plane = 0; plane < planes; ++plane) {
        rows->strips[plane] = new (std::nothrow) uint8_t[size_t(stripBytesOf(*rows))];
        // Buffers already made stay in rows, and the rest are null, so closeStripRows can release
        // a half-opened state.
        if (rows->strips[plane] == nullptr) return ResultNoMemory;
    }
    return ResultSuccess;
}

int32_t readStripRow(StripRows* rows, uint32_t row, uint8_t* out) {
    const TiffDirectory& d = rows->directory;
    const uint32_t strip = row / d.rowsPerStrip;
    if (rows->stripHeld != int64_t(strip)) {
        const int32_t held = holdStrip(rows, strip);
        if (held != ResultSuccess) return held;
    }
    // With 32 rows per strip, row 70 is row 6 of strip 2.
    const uint64_t at = uint64_t(row - strip * d.rowsPerStrip) * rows->planeRowBytes;
    if (rows->planes == 1) {
        std::memcpy(out, rows->strips[0] + at, size_t(rows->planeRowBytes));
        return ResultSuccess;
    }
    const uint32_t samples = rows->planes;
    if (d.bitsPerSample >= 8) {
        const uint32_t sampleBytes = d.bitsPerSample / 8u;
        for (uint32_t plane = 0; plane < samples; ++plane) {
            const uint8_t* from = rows->strips[plane] + at;
            // Each plane fills every samples-th slot of the output: in three 16-bit planes, pixel
            // 2 of plane 1 lands at byte (2 * 3 + 1) * 2 = 14.
            for (uint32_t x = 0; x < d.width; ++x)
                std::memcpy(out + (uint64_t(x) * samples + plane) * sampleBytes, from + uint64_t(x) * sampleBytes,
                            sampleBytes);
        }
        return ResultSuccess;
    }
    // Samples below 8 bits, packed high bit first in both layouts.
    const uint32_t bits = d.bitsPerSample;
    // Samples are ORed in below, so bits left over from an earlier row would show through.
    std::memset(out, 0, size_t((uint64_t(d.width) * samples * bits + 7) / 8));
    for (uint32_t plane = 0; plane < samples; ++plane) {
        const uint8_t* from = rows->strips[plane] + at;
        for (uint32_t x = 0; x < d.width; ++x) {
            const uint64_t inBit = uint64_t(x) * bits;
            // Reads a single byte, so a sample must not straddle two: bits has to divide 8. At 4
            // bits, pixel 1 starts at bit 4, is shifted by 0 and is the low nibble of byte 0.
            const uint32_t value = uint32_t(from[inBit / 8] >> (8 - bits - inBit % 8)) & ((1u << bits) - 1);
            const uint64_t outBit = (uint64_t(x) * samples + plane) * bits;
            // In three 4-bit planes, pixel 1 of plane 1 goes to bit (3 + 1) * 4 = 16, the high
            // nibble of byte 2.
            out[outBit / 8] = uint8_t(out[outBit / 8] | value << (8 - bits - outBit % 8));
        }
    }
    return ResultSuccess;
}

// Covers every slot, used or not, and nulls each pointer so that a second call frees nothing
// twice.
void closeStripRows(StripRows* rows) {
    for (uint8_t*& strip : rows->strips) {
        delete[] strip;
        strip = nullptr;
    }
}
