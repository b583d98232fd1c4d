// Finding the companion TIFF filter next to this module, loading it and looking up its entry points.
#include "preview/companion.h"

#include "common/byte_text.h"
#include "preview/module_state.h"

namespace {

constexpr int32_t kCompanionNameLength = 12;  // "ZPTIF80N.DLL"

// Handle values below 32 are the old loader's error codes, and none is among them.
bool isModuleHandle(HMODULE module) { return reinterpret_cast<uintptr_t>(module) >= 32; }

template <typename Entry>
Entry exportNamed(HMODULE module, const char* name) {
    // Through the generic function pointer type, which converts to any other without complaint.
    return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

bool companionPathFromModulePath(char* path, uint32_t capacity) {
    char* nameStart = afterLast(path, ':');
    nameStart = afterLast(nameStart, '\\');
    nameStart = afterLast(nameStart, '/');
    if (uint32_t(nameStart - path) + kCompanionNameLength + 1 > capacity) return false;
    lstrcpyA(nameStart, "ZP");
    lstrcatA(nameStart, "TIF");
    lstrcatA(nameStart, "80N.DLL");
    return true;
}

void loadCompanion(HMODULE module) {
    char path[kModulePathCapacity];
    const DWORD length = GetModuleFileNameA(module, path, kModulePathCapacity);
    // A name that fills the whole buffer was cut short: its folder is not known.
    if (length == 0 || length >= kModulePathCapacity) return;
    if (!companionPathFromModulePath(path, kModulePathCapacity)) return;

    // No message box for a missing file or a drive that is not ready: a missing companion is normal.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const HMODULE loaded = LoadLibraryA(path);
    SetErrorMode(previousMode);
    if (!isModuleHandle(loaded)) {
        companionModule = nullptr;
        return;
    }
    companionModule = loaded;
    companionInfo = exportNamed<CompanionInfoEntry>(loaded, "fltInfo");
    companionLoad = exportNamed<CompanionLoadEntry>(loaded, "fltLoad");
}

void unloadCompanion() {
    if (companionModule == nullptr) return;
    FreeLibrary(companionModule);
    companionModule = nullptr;
    companionInfo = nullptr;
    companionLoad = nullptr;
}
