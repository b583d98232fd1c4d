// Delivers the module's attach and detach notifications off Windows: process attach when the shared
// object is loaded, process detach when it is unloaded, thread detach when a thread that holds a value
// in the module's slot ends. Built into the shared module only, never into test programs.
#include <dlfcn.h>

#include "common/call_convention.h"
#include "platform/thread_storage.h"
#include "platform/win_types.h"

extern "C" BOOL FLT_CALL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

HMODULE ownModule() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&DllMain), &info) == 0) return nullptr;
    return info.dli_fbase;
}

void threadEnding(DWORD) { DllMain(ownModule(), DLL_THREAD_DETACH, nullptr); }

__attribute__((constructor)) void processAttach() {
    platformOnThreadEnding(&threadEnding);
    // The dynamic linker cannot refuse a load here; a module left without its slot then fails
    // every delegation cleanly instead.
    DllMain(ownModule(), DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void processDetach() {
    DllMain(ownModule(), DLL_PROCESS_DETACH, nullptr);
    platformOnThreadEnding(nullptr);
}

}  // namespace
