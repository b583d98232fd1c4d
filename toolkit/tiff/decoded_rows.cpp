// The conversion of decoded rows into the host's rows.
#include "toolkit/tiff/decoded_rows.h"

#include <cstring>

#include "toolkit/tiff/image_layout.h"

namespace {

// The index counts samples from the row's start, not pixels, so callers multiply by the samples
// per pixel. Below 8 bits a sample never straddles two bytes, since 1, 2 and 4 divide 8: 2-bit
// sample 5 starts at bit 10, so it is byte 1 shifted right by 8 - 2 - 2 = 4.
uint32_t sampleAt(const uint8_t* row, uint64_t index, uint32_t bits) {
    if (bits == 16) {
        uint16_t value;
        // Copied bytewise because the row pointer need not be aligned for a 16-bit load.
        std::memcpy(&value, row + index * 2, 2);
        return value;
    }
    if (bits == 8) return row[index];
    const uint64_t bit = index * bits;
    const uint32_t shift = 8 - bits - uint32_t(bit % 8);
    return uint32_t(row[bit / 8] >> shift) & ((1u << bits) - 1);
}

// Packed 1- or 4-bit output into a row that starts zeroed.
void putPacked(uint8_t* out, uint32_t index, uint32_t bits, uint32_t value) {
    const uint64_t bit = uint64_t(index) * bits;
    // OR leaves the neighbouring pixels alone, but the value must fit in its bits or it would
    // spill into them.
    out[bit / 8] = uint8_t(out[bit / 8] | value << (8 - bits - uint32_t(bit % 8)));
}

// Each factor is 255 divided by the highest level, so full scale lands exactly on 255: 2-bit level
// 2 gives 170. The 16-bit case adds half the divisor to round to nearest, and its largest sum
// still fits in 32 bits.
uint32_t toEightBits(uint32_t value, uint32_t bits) {
    switch (bits) {
        case 1: return value * 255;
        case 2: return value * 85;
        case 4: return value * 17;
        case 8: return value;
        default: return (value * 255 + 32767) / 65535;
    }
}

// Grey or palette rows whose samples are already the host's.
bool deliveredUnchanged(const DecodedRows& rows) {
    return (rows.colour == TiffColour::Grey || rows.colour == TiffColour::Palette) && rows.samplesPerPixel == 1 &&
           int32_t(rows.bitsPerSample) == deliveredBitsPerPixel(rows.colour, rows.bitsPerSample);
}

void convertIndexed(const DecodedRows& rows, uint32_t width, const uint8_t* decoded, uint8_t* out) {
    const uint32_t bits = rows.bitsPerSample;
    const uint32_t outBits = uint32_t(deliveredBitsPerPixel(rows.colour, bits));
    const uint32_t highest = bits == 16 ? 65535 : (1u << bits) - 1;
    // Palette indices are never inverted, whatever the flag says, because they are not levels.
    const bool invert = rows.colour == TiffColour::Grey && rows.whiteIsZero;
    if (deliveredUnchanged(rows)) {
        const uint32_t bytes = rowBytes(int32_t(width), int32_t(bits));
        // Flipping a whole byte equals highest - value for each sample packed in it. It also sets
        // unused bits after the last pixel, which convertRow clears afterwards.
        if (invert)
            for (uint32_t i = 0; i < bytes; ++i) out[i] = uint8_t(~decoded[i]);
        else
            std::memcpy(out, decoded, bytes);
        return;
    }
    // putPacked can only set bits, so old contents must go first; 8-bit output overwrites whole
    // bytes.
    if (outBits < 8) std::memset(out, 0, rowBytes(int32_t(width), int32_t(outBits)));
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t value = sampleAt(decoded, uint64_t(x) * rows.samplesPerPixel, bits);
        if (invert) value = highest - value;
        if (outBits == 8)
            out[x] = uint8_t(rows.colour == TiffColour::Grey ? toEightBits(value, bits) : value);
        else  // the same index at the host's width: 2-bit grey and palette to 4 bits, extras dropped
            putPacked(out, x, outBits, value);
    }
}

void convertColour(const DecodedRows& rows, uint32_t width, const uint8_t* decoded, uint8_t* out) {
    const uint32_t bits = rows.bitsPerSample;
    const uint32_t samples = rows.samplesPerPixel;
    if (rows.colour == TiffColour::Rgb && bits == 8 && samples == 3 && !rows.blueFirst) {
        std::memcpy(out, decoded, size_t(width) * 3);
        return;
    }
    for (uint32_t x = 0; x < width; ++x) {
        const uint64_t base = uint64_t(x) * samples;
        uint32_t red, green, blue;
        if (rows.colour == TiffColour::Cmyk) {
            // Holds the light that black lets through, 255 - k. With c = 100 and k = 55, red is
            // 200 * 155 / 255 = 121, the fraction dropped.
            const uint32_t black = 255 - toEightBits(sampleAt(decoded, base + 3, bits), bits);
            red = black * (255 - toEightBits(sampleAt(decoded, base, bits), bits)) / 255;
            green = black * (255 - toEightBits(sampleAt(decoded, base + 1, bits), bits)) / 255;
            blue = black * (255 - toEightBits(sampleAt(decoded, base + 2, bits), bits)) / 255;
        } else {
            red = toEightBits(sampleAt(decoded, base, bits), bits);
            green = toEightBits(sampleAt(decoded, base + 1, bits), bits);
            blue = toEightBits(sampleAt(decoded, base + 2, bits), bits);
            if (rows.blueFirst) {
                const uint32_t first = red;
                red = blue;
                blue = first;
            }
        }
        out[x * 3] = uint8_t(red);
        out[x * 3 + 1] = uint8_t(green);
        out[x * 3 + 2] = uint8_t(blue);
    }
}

}  // namespace

int32_t deliveredBitsPerPixel(TiffColour colour, uint32_t bitsPerSample) {
    if (colour == TiffColour::Rgb || colour == TiffColour::Cmyk) return 24;
    if (bitsPerSample == 1) return 1;
    if (bitsPerSample == 4) return 4;
    // A 2-bit index keeps its value in 4 bits, while a grey level is stretched to 8.
    if (bitsPerSample == 2) return colour == TiffColour::Palette ? 4 : 8;
    return 8;
}

uint64_t decodedRowBytes(const DecodedRows& rows, uint32_t width) {
    // Only the row's total is rounded up to a byte, not each pixel: five pixels of three 4-bit
    // samples are 60 bits, so 8 bytes.
    return (uint64_t(width) * rows.bitsPerSample * rows.samplesPerPixel + 7) / 8;
}

void convertRow(const DecodedRows& rows, uint32_t width, const uint8_t* decoded, uint8_t* out) {
    if (rows.colour == TiffColour::Grey || rows.colour == TiffColour::Palette)
        convertIndexed(rows, width, decoded, out);
    else
        convertColour(rows, width, decoded, out);
    // Must follow the conversion, since the unchanged path copies or inverts the decoded row's
    // trailing bits along with its pixels.
    clearRowPadding(out, int32_t(width), deliveredBitsPerPixel(rows.colour, rows.bitsPerSample));
}
