// The TIFF: header, the pixel strip, the bits-per-sample values, then one IFD of baseline fields.
#include "tests/preview/plain_tiff.h"

#include <cstdint>
#include <vector>

namespace {

void put16(std::string& to, uint32_t value) {
    to += char(value & 0xFF);
    to += char((value >> 8) & 0xFF);
}

void put32(std::string& to, uint32_t value) {
    put16(to, value & 0xFFFF);
    put16(to, value >> 16);
}

struct Field {
    uint16_t tag;
    uint16_t type;  // 3 SHORT, 4 LONG
    uint32_t count;
    uint32_t value;  // the value itself, or the offset of the values when they do not fit in 4 bytes
};

}  // namespace

std::string plainTiff(const PnmPixels& image) {
    const bool rgb = image.bitsPerPixel == 24;
    const uint32_t stripOffset = 8;
    const uint32_t stripBytes = uint32_t(image.rows.size());
    const uint32_t bitsOffset = stripOffset + stripBytes + (stripBytes & 1);
    const uint32_t ifdOffset = bitsOffset + 6 + 2;  // three SHORTs, and a word boundary

    std::string tiff = "II";
    put16(tiff, 42);
    put32(tiff, ifdOffset);
    tiff += image.rows;
    if (stripBytes & 1) tiff += '\0';
    for (int i = 0; i < 3; ++i) put16(tiff, 8);
    put16(tiff, 0);

    const std::vector<Field> fields = {
        {256, 4, 1, uint32_t(image.width)},
        {257, 4, 1, uint32_t(image.height)},
        {258, 3, rgb ? 3u : 1u, rgb ? bitsOffset : uint32_t(image.bitsPerPixel)},
        {259, 3, 1, 1},              // no compression
        {262, 3, 1, rgb ? 2u : 1u},  // RGB, or grey with 0 = black
        {273, 4, 1, stripOffset},
        {277, 3, 1, rgb ? 3u : 1u},
        {278, 4, 1, uint32_t(image.height)},
        {279, 4, 1, stripBytes},
        {284, 3, 1, 1},  // samples interleaved
    };
    put16(tiff, uint32_t(fields.size()));
    for (const Field& field : fields) {
        put16(tiff, field.tag);
        put16(tiff, field.type);
        put32(tiff, field.count);
        // A single SHORT sits in the first two bytes of the value word.
        if (field.type == 3 && field.count == 1) {
            put16(tiff, field.value);
            put16(tiff, 0);
        } else {
            put32(tiff, field.value);
        }
    }
    put32(tiff, 0);
    return tiff;
}
