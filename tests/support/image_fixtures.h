// Small images and the files that carry them, made in the test: PostScript text EPS with a hexadecimal
// image of any depth the loader reads, uncompressed TIFF, and binary-header EPS wrapping a TIFF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TestImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 8;  // 1, 4, 8, 24 or 32
    std::vector<uint8_t> rows;  // packed rows, high bit first, no padding

    int32_t bytesPerRow() const { return (width * bitsPerPixel + 7) / 8; }
    std::vector<uint8_t> row(int32_t index) const;
};

// Rows that all differ, so that flips, swaps and off-by-ones show.
TestImage patternImage(int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t seed = 1);

// A PostScript text EPS of the image: header comments, the image (or colorimage) call, the rows as hex
// lines of at most lineDigits digits, "%%Trailer" and "showpage", CR LF line ends.
std::string hexEpsFile(const TestImage& image, bool lowerCaseDigits = false, int lineDigits = 120);

// An uncompressed single-strip TIFF: 1-bit (0 black), 8-bit grey (0 black) or 24-bit RGB.
std::string uncompressedTiff(const TestImage& image);

// The 30-byte DOS EPS binary header, the PostScript section, then the TIFF section.
std::string binaryHeaderEps(const std::string& postScript, const std::string& tiff);
