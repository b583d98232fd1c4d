/*
 * Loads the module through the host harness and also reports failure when it has no DllMain.
 */
#include "tests/support/module_library.h"

bool loadModuleLibrary(const std::string& path, ModuleLibrary* library) {
    std::string error;
    if (!loadFilterModule(path, library, &error)) return false;
    return library->dllMain != nullptr;
}

void unloadModuleLibrary(ModuleLibrary* library) { unloadFilterModule(library); }
