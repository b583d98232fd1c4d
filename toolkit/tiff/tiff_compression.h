// The compressions the companion decodes, by their TIFF code, and the names it reports for them.
#pragma once

#include <cstdint>

// The name for a compression the companion reads; null for any other.
const char* compressionName(uint16_t compression);
