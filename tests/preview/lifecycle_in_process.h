// For unit tests over the module's static library: notifications as the system would send them, for a
// module whose own file name cannot be fetched, so that no companion is ever loaded.
#pragma once

#include <cstdint>

#include "filter/entry_points.h"

inline HINSTANCE namelessModule() { return reinterpret_cast<HINSTANCE>(uintptr_t(0x10)); }

inline BOOL notify(DWORD reason) { return DllMain(namelessModule(), reason, nullptr); }

// Attached for the life of the object.
struct AttachedModule {
    AttachedModule() { attached = notify(DLL_PROCESS_ATTACH) == 1; }
    ~AttachedModule() {
        if (attached) notify(DLL_PROCESS_DETACH);
    }
    bool attached;
};
