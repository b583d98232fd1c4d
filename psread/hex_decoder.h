// Decodes the hexadecimal digits of one image row straight out of a read buffer.
#pragma once

#include <cstdint>

// Decodes from the count bytes at bytes into row, two digits per byte, the first one high, until
// *digitCount reaches digitTarget; spaces, carriage returns and line feeds are skipped wherever they
// stand, every other byte counts as a digit. Returns how many bytes it used; *digitCount carries a row
// across buffer refills.
uint32_t decodeHexDigits(const uint8_t* bytes, uint32_t count, uint8_t* row, uint64_t* digitCount,
                         uint64_t digitTarget);
