// TIFF files made in the tests: an image as an uncompressed single-strip TIFF, small files of any
// geometry with one strip a row, and the fake companion's stand-in data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_images.h"

// An uncompressed single-strip TIFF of a 1-bit (0 black), 4- or 8-bit grey (0 black) or 24-bit RGB image.
std::string uncompressedTiff(const TestImage& image);

// Small uncompressed single-sample TIFF files with their directory first and rowsPerStrip rows a
// strip, so a test can describe any geometry (also impossible ones) and cut the data short at any row.
struct TinyTiff {
    uint32_t width = 7;
    uint32_t height = 5;
    uint16_t bitsPerSample = 8;
    uint16_t photometric = 1;  // black is zero
    uint16_t compression = 1;
    uint32_t rowsPerStrip = 1;
    uint8_t firstValue = 0;           // pixel bytes count up from here, so every row differs
    std::vector<std::string> strips;  // when given, the strips' bytes as they are, one string each
};

// The whole file; its strips hold rowsPerStrip rows of ceil(width * bitsPerSample / 8) bytes each, at
// most 4096 bytes (enough for every uncompressed image a test loads), and at most 64 strips are listed.
std::string tinyTiffBytes(const TinyTiff& tiff);
// The byte offset where the strips begin.
uint32_t tinyTiffDataOffset(const TinyTiff& tiff);

// The writers' pieces, for a test's own layout: little-endian words, and one image directory (the
// entry count, the entries, and the zero offset of no next directory).
void appendLittle16(std::string* out, uint32_t value);
void appendLittle32(std::string* out, uint32_t value);
struct TiffEntry {
    uint16_t tag;
    uint16_t type;  // 3 SHORT, 4 LONG
    uint32_t count;
    uint32_t value;  // the value itself, or the offset of the values when they do not fit in 4 bytes
};
void appendTiffDirectory(std::string* out, const std::vector<TiffEntry>& entries);

// The fake companion's data for the given results and pixels (width x height bytes): the 8 bytes
// "FAKETIFF", then little-endian 32-bit words infoResult, loadResult, width and height, then the pixels.
std::string fakeTiff(int32_t infoResult, int32_t loadResult, int32_t width, int32_t height, const std::string& pixels);
