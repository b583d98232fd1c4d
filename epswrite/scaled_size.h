// The printed size of the picture: every pixel is 1.25 by 1.25 points of PostScript's default space.
#pragma once

#include <cstdint>

// size × 1250 / 1000, truncated toward zero. Computed in 64 bits: the product leaves the 32-bit range
// beyond ±1,717,986, and the header must still state the real size.
int64_t scaledSize(int32_t size);

// A number as the header prints it: an optional minus sign and a magnitude, so that one 32-bit
// conversion covers every scaled size (the largest magnitude, 2,684,354,560, fits 32 unsigned bits).
struct PrintedNumber {
    const char* sign;
    uint32_t magnitude;
};

// Signed decimal, as in the bounding box line.
PrintedNumber signedNumber(int64_t value);
// The 32-bit unsigned form of the /pixwidth and /pixheight lines for values that fit 32 signed bits,
// which keeps their text unchanged for those; a larger value is printed with its true sign and size.
PrintedNumber unsignedNumber(int64_t value);
