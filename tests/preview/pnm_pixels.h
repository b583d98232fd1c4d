// Binary PNM images (P4, P5, P6 with maxval 255), written and read in the row layouts the companion
// delivers: 1-bit packed high bit first with 1 = white, 8-bit grey, 24-bit red, green, blue.
#pragma once

#include <cstdint>
#include <string>

struct PnmPixels {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;  // 1, 8 or 24
    std::string rows;          // height rows of rowBytes() each
    int32_t rowBytes() const { return bitsPerPixel == 1 ? (width + 7) / 8 : width * (bitsPerPixel / 8); }
};

// An image of the given depth whose rows all differ, with the bits after each 1-bit row's last pixel 0.
PnmPixels patternImage(int32_t width, int32_t height, int32_t bitsPerPixel);
std::string pnmFileBytes(const PnmPixels& image);
// False when the bytes are not a binary PNM of maxval 255 (or a P4).
bool readPnm(const std::string& bytes, PnmPixels* image);
