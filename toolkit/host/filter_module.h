// Loads ZPEPS80N.DLL from the host program's own folder, as the toolkit's host does, and finds its
// entry points: by ordinal on Windows, by name elsewhere.
#pragma once

#include <string>

#include "filter/host_records.h"

struct FilterModule {
    void* library = nullptr;
    FltInfoEntry info = nullptr;
    FltLoadEntry load = nullptr;
    FltSaveEntry save = nullptr;
};

// The folder that holds the running program.
std::string hostProgramFolder();
// Loads the module at path; on failure returns false with a message in *error and nothing held.
bool loadFilterModule(const std::string& path, FilterModule* module, std::string* error);
void unloadFilterModule(FilterModule* module);

// Releases the module when it goes out of scope.
struct FilterModuleGuard {
    FilterModule* module;
    ~FilterModuleGuard() { unloadFilterModule(module); }
};
