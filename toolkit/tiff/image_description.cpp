// Sizes and palettes from the first directory.
#include "toolkit/tiff/image_description.h"

#include "toolkit/tiff/image_layout.h"

namespace {

uint16_t word16(const uint8_t* bytes, bool little) {
    return little ? uint16_t(bytes[0] | bytes[1] << 8) : uint16_t(bytes[0] << 8 | bytes[1]);
}

// Maps whose entries all fit in 8 bits were written by tools that got the 16-bit scale wrong.
bool readColourMap(KernelStream* stream, const TiffDirectory& directory, TiffImage* image) {
    const uint32_t count = 1u << directory.bitsPerSample;
    uint8_t bytes[3 * 256 * 2];
    const uint32_t size = 3 * count * 2;
    if (!seekKernelStream(stream, directory.colourMapAt) || readKernelStream(stream, bytes, size) != size) return false;
    uint16_t values[3 * 256];
    bool eightBit = true;
    for (uint32_t i = 0; i < 3 * count; ++i) {
        values[i] = word16(bytes + i * 2, directory.littleEndian);
        eightBit = eightBit && values[i] <= 255;
    }
    const int shift = eightBit ? 0 : 8;
    // A 2-bit map fills the first four entries of the host's 4-bit palette; the others stay black.
    image->paletteCount = 1 << deliveredBitsPerPixel(directory);
    for (int32_t i = 0; i < image->paletteCount; ++i) {
        uint8_t* entry = image->palette + i * 4;
        const bool inMap = uint32_t(i) < count;
        entry[0] = inMap ? uint8_t(values[2 * count + uint32_t(i)] >> shift) : 0;
        entry[1] = inMap ? uint8_t(values[count + uint32_t(i)] >> shift) : 0;
        entry[2] = inMap ? uint8_t(values[uint32_t(i)] >> shift) : 0;
        entry[3] = 0;
    }
    return true;
}

}  // namespace

bool describeImage(KernelStream* stream, const TiffDirectory& directory, TiffImage* image) {
    *image = TiffImage{};
    image->width = int32_t(directory.width);
    image->height = int32_t(directory.height);
    image->bitsPerPixel = deliveredBitsPerPixel(directory);
    image->compression = directory.compression;
    if (directory.colour == TiffColour::Palette) return readColourMap(stream, directory, image);
    if (image->bitsPerPixel < 24) makeGreyPalette(image);
    return true;
}
