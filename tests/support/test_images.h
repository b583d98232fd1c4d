// Images made in the tests and read back from PNM files: one record for every depth, the patterns that
// fill it, and PNM in and out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An image in the rows the module and the companion deliver: packed rows, high bit first, no padding
// between rows; 1-bit rows with 1 for white.
struct TestImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 8;   // 1, 4, 8, 24 or 32
    std::vector<uint8_t> rows;  // height rows of bytesPerRow() each

    int32_t bytesPerRow() const { return (width * bitsPerPixel + 7) / 8; }
    std::vector<uint8_t> row(int32_t index) const;
};

// Rows that all differ, so that flips, swaps and off-by-ones show; the bits after each row's last
// pixel are 0.
TestImage patternImage(int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t seed = 1);

using ByteRows = std::vector<std::vector<uint8_t>>;
// Rows of pseudo-random bytes, the same for the same seed.
ByteRows randomRows(int32_t width, int32_t height, uint32_t seed);

// width x height bytes that differ from row to row and from file to file (seed).
std::string testPixels(int32_t width, int32_t height, int32_t seed);

// A binary PNM of the image: P4 for 1 bit (a PBM stores 1 for black), P5 for 8, P6 for 24.
std::string pnmFileBytes(const TestImage& image);
// A binary PNM of maxval 255 (or a P4) as written; false when the bytes are not one.
bool readPnm(const std::string& bytes, TestImage* image);
// A P4, P5 or P6 file with a maxval up to 65535 as 24-bit red, green, blue, samples scaled to 0..255
// (16-bit ones by (v * 255 + 32767) / 65535); false when the file is not one.
bool readPnmAsRgb(const std::string& path, TestImage* image);

// The samples of a P5 or P6 file as they are stored, unscaled.
struct PnmSamples {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;  // 1 for P5, 3 for P6
    int32_t maxval = 0;
    std::vector<uint16_t> samples;  // as stored, pixel by pixel, rows top first
};
// False when the file is not a P5 or P6.
bool readPnmSamples(const std::string& path, PnmSamples* image);
