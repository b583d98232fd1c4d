// The built ZPEPS80N.DLL loaded the way a host does, through the host harness; the tests of the
// lifecycle also need its DllMain.
#pragma once

#include <string>

#include "toolkit/harness/filter_module.h"

using ModuleLibrary = FilterModule;

// Loads the library at path; false when it or one of its four entry points cannot be had.
bool loadModuleLibrary(const std::string& path, ModuleLibrary* library);
void unloadModuleLibrary(ModuleLibrary* library);
