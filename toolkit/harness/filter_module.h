// Loads a filter as the toolkit's host does: ZPEPS80N.DLL by path, its entry points by ordinal on
// Windows and by name elsewhere; and any library by path, for the exports found by name.
#pragma once

#include <string>

#include "filter/host_records.h"

using DllMainEntry = int32_t(FLT_CALL*)(void* module, uint32_t reason, void* reserved);

struct FilterModule {
    void* library = nullptr;
    // Ordinal 1; a host never calls it, tests of the lifecycle do. May be null.
    DllMainEntry dllMain = nullptr;
    FltInfoEntry info = nullptr;
    FltLoadEntry load = nullptr;
    FltSaveEntry save = nullptr;
    // The wider reading (ordinals 110 and 111); null in a module that has none.
    FltInfoEntry infoEx = nullptr;
    FltLoadEntry loadEx = nullptr;
    // info and load are the wider pair (useWiderReading).
    bool wider = false;
};

// The folder that holds the running program.
std::string hostProgramFolder();
// Loads the module at path; on failure returns false with a message in *error and nothing held.
bool loadFilterModule(const std::string& path, FilterModule* module, std::string* error);
void unloadFilterModule(FilterModule* module);
// Makes info and load the wider pair, when the module has it.
void useWiderReading(FilterModule* module);

// Releases the module when it goes out of scope.
struct FilterModuleGuard {
    FilterModule* module;
    ~FilterModuleGuard() { unloadFilterModule(module); }
};

// Any library by path, without a message box for a missing one (the error mode is put back after);
// null when it cannot be loaded.
void* openLibrary(const std::string& path);
// An export by name; null when the library or the export is missing.
void* libraryExport(void* library, const char* name);
// Releases a library openLibrary gave; null is ignored.
void closeLibrary(void* library);
