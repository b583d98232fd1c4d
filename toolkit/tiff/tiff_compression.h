// The compressions the companion decodes, by their TIFF code, and the names it reports for them.
#pragma once

#include <cstdint>

// The name for a compression both decoders read exactly; null for any other (JPEG among them, which
// neither target decodes the same way).
const char* compressionName(uint16_t compression);
