// Module loading over the dynamic linker. A module handle of our own library is its load address, as
// on Windows; handles of loaded libraries are the linker's own.
#include <dlfcn.h>

#include <atomic>
#include <cstring>

#include "platform/module_loading.h"

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    if (buffer == nullptr || size == 0) return 0;
    Dl_info info;
    if (module == nullptr || dladdr(module, &info) == 0 || info.dli_fname == nullptr) return 0;
    const size_t length = std::strlen(info.dli_fname);
    // As on Windows: a name that does not fit is cut to size - 1 characters and the full size returned.
    const size_t copied = length < size ? length : size - 1;
    std::memcpy(buffer, info.dli_fname, copied);
    buffer[copied] = '\0';
    return length < size ? DWORD(length) : size;
}

HMODULE LoadLibraryA(LPCSTR path) {
    if (path == nullptr) return nullptr;
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (module == nullptr || name == nullptr) return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(module, name));
}

BOOL FreeLibrary(HMODULE module) { return module != nullptr && dlclose(module) == 0 ? 1 : 0; }

UINT SetErrorMode(UINT mode) {
    // No system here shows dialogs for missing files; the mode is kept so that callers can restore it.
    static std::atomic<UINT> errorMode{0};
    return errorMode.exchange(mode);
}
