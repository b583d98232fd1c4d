// Every fixed size of the entry points and the lifecycle, in one place ("kept": long-standing
// behaviour that hosts see; "format": fixed by the files read).
#pragma once

#include <cstdint>

// Format: fltInfo reads this much before it looks at a signature, the size of the binary header, the
// longest thing identified from the first bytes; a shorter file is of some other kind.
constexpr uint32_t kHeaderProbeSize = 30;
// Kept: the buffer that holds this module's file name and then the companion's; a longer folder means
// no companion.
constexpr uint32_t kModulePathCapacity = 512;
