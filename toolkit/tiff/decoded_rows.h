// The rows a decoder hands over, in a few named layouts, and the one conversion from them to the rows
// the host gets. Both targets' decoders deliver these layouts, so every conversion is written once and
// the targets agree on the pixels by construction.
#pragma once

#include <cstdint>

// The colour models of decoded rows; a decoder that turns another model into one of these (JPEG's
// YCbCr into RGB) reports the model it delivers.
enum class TiffColour : uint8_t { Grey, Palette, Rgb, Cmyk };

// Samples of one row, interleaved pixel by pixel, packed high bit first below 8 bits, 16-bit samples in
// the machine's byte order. Samples past the colour samples (alpha and other extras) are skipped.
struct DecodedRows {
    TiffColour colour;
    uint8_t bitsPerSample;    // 1, 2, 4, 8 or 16
    uint8_t samplesPerPixel;  // colour samples plus extras
    bool whiteIsZero;         // grey only
    bool blueFirst;           // RGB only: blue, green, red
};

// Bits per pixel of the host's rows: 1-bit stays 1-bit, 2-bit grey and 16-bit grey become 8-bit grey,
// 2- and 4-bit grey or palette become 4-bit, 8-bit stays 8-bit, every RGB and CMYK becomes 24-bit.
int32_t deliveredBitsPerPixel(TiffColour colour, uint32_t bitsPerSample);
uint64_t decodedRowBytes(const DecodedRows& rows, uint32_t width);

// Turns one decoded row into the host's row: grey on true levels (the 4-bit and 1-bit ones as indices
// into the grey ramp), palette indices as they are, RGB and CMYK as 8-bit red, green, blue; 16-bit
// samples by (v * 255 + 32767) / 65535, CMYK as r = (255 - k) * (255 - c) / 255. The bits after the last
// pixel of a packed row are zero.
void convertRow(const DecodedRows& rows, uint32_t width, const uint8_t* decoded, uint8_t* out);
