#include "tests/support/module_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

void* entryPoint(void* library, int ordinal, const char* name) {
#if defined(_WIN32)
    (void)name;
    return reinterpret_cast<void*>(
        GetProcAddress(static_cast<HMODULE>(library), MAKEINTRESOURCEA(static_cast<WORD>(ordinal))));
#else
    (void)ordinal;
    return dlsym(library, name);
#endif
}

}  // namespace

void* loadLibraryAt(const std::string& path) {
#if defined(_WIN32)
    return LoadLibraryA(path.c_str());
#else
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

void* exportByName(void* library, const char* name) {
    if (library == nullptr) return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

void releaseLibrary(void* library) {
    if (library == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
}

bool loadModuleLibrary(const std::string& path, ModuleLibrary* library) {
    library->handle = loadLibraryAt(path);
    if (library->handle == nullptr) return false;
    library->dllMain = reinterpret_cast<DllMainEntry>(entryPoint(library->handle, FltOrdinalDllMain, "DllMain"));
    library->info = reinterpret_cast<FltInfoEntry>(entryPoint(library->handle, FltOrdinalInfo, "fltInfo"));
    library->load = reinterpret_cast<FltLoadEntry>(entryPoint(library->handle, FltOrdinalLoad, "fltLoad"));
    library->save = reinterpret_cast<FltSaveEntry>(entryPoint(library->handle, FltOrdinalSave, "fltSave"));
    return library->dllMain && library->info && library->load && library->save;
}

void unloadModuleLibrary(ModuleLibrary* library) {
    releaseLibrary(library->handle);
    *library = ModuleLibrary{};
}
