// Loading the companion TIFF filter ZPTIF80N.DLL from this module's own folder, and releasing it.
#pragma once

#include <cstdint>

#include "platform/system_services.h"

// Kept: the buffer that holds this module's file name and then the companion's; a longer folder means
// no companion.
constexpr uint32_t kModulePathCapacity = 512;

// Replaces the file-name part of the module path in path (what follows the last colon, backslash
// and forward slash) with the companion's name. False, and path unchanged, when it would not fit.
bool companionPathFromModulePath(char* path, uint32_t capacity);

// Loads the companion beside module and looks up its fltInfo and fltLoad; loads nothing when the
// module's own name cannot be had or the companion's does not fit.
void loadCompanion(HMODULE module);
void unloadCompanion();
