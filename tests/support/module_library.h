// Loads the built ZPEPS80N.DLL the way a host does: by path, entry points by ordinal on Windows.
#pragma once

#include <string>

#include "filter/host_records.h"

using DllMainEntry = int32_t(FLT_CALL*)(void* module, uint32_t reason, void* reserved);

struct ModuleLibrary {
    void* handle = nullptr;
    DllMainEntry dllMain = nullptr;
    FltInfoEntry info = nullptr;
    FltLoadEntry load = nullptr;
    FltSaveEntry save = nullptr;
};

// Loads the library at path; false when it or one of its four entry points cannot be had.
bool loadModuleLibrary(const std::string& path, ModuleLibrary* library);
void unloadModuleLibrary(ModuleLibrary* library);
// Loads a library and looks up an export by name; null when either is missing.
void* loadLibraryAt(const std::string& path);
void* exportByName(void* library, const char* name);
void releaseLibrary(void* library);
