// Every fixed size of the entry points and the lifecycle, in one place ("kept": long-standing
// behaviour that hosts see; "format": fixed by the files read).
#pragma once

#include <cstdint>

#include "preview/eps_binary_header.h"

// Format: fltInfo reads this much before it looks at a signature: the binary header, the longest thing
// identified from the first bytes; a shorter file is of some other kind.
constexpr uint32_t kHeaderProbeSize = kBinaryHeaderSize;
// Kept: the buffer that holds this module's file name and then the companion's; a longer folder means
// no companion.
constexpr uint32_t kModulePathCapacity = 512;
