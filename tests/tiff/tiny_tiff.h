// Writes small uncompressed single-sample TIFF files with their directory first and one strip per row,
// so a test can describe any geometry (also impossible ones) and cut the data short at any row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TinyTiff {
    uint32_t width = 7;
    uint32_t height = 5;
    uint16_t bitsPerSample = 8;
    uint16_t photometric = 1;  // black is zero
    uint16_t compression = 1;
    uint32_t rowsPerStrip = 1;
    uint8_t firstValue = 0;    // pixel bytes count up from here, so every row differs
    std::vector<std::string> strips;  // when given, the strips' bytes as they are, one string each
};

// The whole file; its strips hold rowsPerStrip rows of ceil(width * bitsPerSample / 8) bytes each, at
// most 4096 bytes (enough for every uncompressed image a test loads), and at most 64 strips are listed.
std::string tinyTiffBytes(const TinyTiff& tiff);
// The byte offset where the strips begin.
uint32_t tinyTiffDataOffset(const TinyTiff& tiff);
