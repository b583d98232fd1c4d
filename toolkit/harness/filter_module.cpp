/*
 * Turns a library path into a table of callable entry points and takes it down again.
 * loadFilterModule opens the library, looks up each entry point and, when a required one is
 * absent, undoes the load through unloadFilterModule. useWiderReading can then switch a loaded
 * module to its other reading pair. The system's own load error links two steps: openLibrary
 * leaves it behind and loadErrorTail reads it for the message.
 */
#include "toolkit/harness/filter_module.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

namespace {

// On Windows the ordinal travels in the pointer argument that otherwise holds a name; elsewhere
// the name alone decides. A missing entry point comes back null.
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

// Either slash counts on every platform: "a/b.dll" gives "a", and a bare "b.dll" gives ".".
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// What the system said about the library that would not load, as the message's tail.
std::string loadErrorTail() {
#if defined(_WIN32)
    return " (error " + std::to_string(GetLastError()) + ")";
#else
    // dlerror forgets its message once it has returned it, so it is called once and the pointer
    // kept.
    const char* message = dlerror();
    return std::string(": ") + (message != nullptr ? message : "unknown error");
#endif
}

}  // namespace

std::string hostProgramFolder() {
#if defined(_WIN32)
    char name[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, name, sizeof name);
    return folderOf(std::string(name, length));
#else
    char name[PATH_MAX];
    // readlink writes no terminating zero, so the string is cut by the returned length; a failure
    // gives -1 and the folder ".".
    const ssize_t length = readlink("/proc/self/exe", name, sizeof name);
    return length > 0 ? folderOf(std::string(name, size_t(length))) : std::string(".");
#endif
}

void* openLibrary(const std::string& path) {
#if defined(_WIN32)
    // A missing library must come back as an error here, not as a dialog box; the caller's own error
    // mode is put back, as the module does around its companion.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    void* library = LoadLibraryA(path.c_str());
    const DWORD loadError = GetLastError();
    SetErrorMode(previousMode);
    // SetErrorMode may overwrite the last error, which loadErrorTail still needs.
    SetLastError(loadError);
    return library;
#else
    // RTLD_NOW resolves symbols during the load, so an unresolved function fails here and not at
    // its first call.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

void* libraryExport(void* library, const char* name) {
    if (library == nullptr) return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

void closeLibrary(void* library) {
    if (library == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
}

bool loadFilterModule(const std::string& path, FilterModule* module, std::string* error) {
    module->library = openLibrary(path);
    if (module->library == nullptr) {
        *error = "cannot load " + path + loadErrorTail();
        return false;
    }
    module->dllMain = reinterpret_cast<DllMainEntry>(entryPoint(module->library, FltOrdinalDllMain, "DllMain"));
    module->info = reinterpret_cast<FltInfoEntry>(entryPoint(module->library, FltOrdinalInfo, "fltInfo"));
    module->load = reinterpret_cast<FltLoadEntry>(entryPoint(module->library, FltOrdinalLoad, "fltLoad"));
    module->save = reinterpret_cast<FltSaveEntry>(entryPoint(module->library, FltOrdinalSave, "fltSave"));
    module->infoEx = reinterpret_cast<FltInfoEntry>(entryPoint(module->library, FltOrdinalInfoEx, "fltInfoEx"));
    module->loadEx = reinterpret_cast<FltLoadEntry>(entryPoint(module->library, FltOrdinalLoadEx, "fltLoadEx"));
    // dllMain and the wider pair may stay null without failing the load.
    if (module->info && module->load && module->save) return true;
    *error = path + " lacks the entry points fltInfo, fltLoad and fltSave";
    unloadFilterModule(module);
    return false;
}

void useWiderReading(FilterModule* module) {
    // Both or neither, so that info and load never come from different pairs.
    if (module->infoEx == nullptr || module->loadEx == nullptr) return;
    module->info = module->infoEx;
    module->load = module->loadEx;
    module->wider = true;
}

void unloadFilterModule(FilterModule* module) {
    // The reset that follows leaves library null, so unloading twice, as a guard does after a
    // failed load, is harmless.
    closeLibrary(module->library);
    *module = FilterModule{};
}
