// Turns bytes into upper-case hexadecimal digit pairs, the form the image's data lines take.
#pragma once

#include <cstdint>

// Writes two digits per byte, the high four bits first, from out on; returns the end of the digits.
// Nothing is terminated: the caller adds the line end.
char* appendHexDigits(const uint8_t* bytes, uint32_t count, char* out);
