// DllMain: the system's attach and detach notifications, which alone write the module-wide state.
#include "filter/entry_points.h"
#include "preview/companion.h"
#include "preview/module_state.h"
#include "preview/thread_blocks.h"

namespace {

BOOL attachProcess(HINSTANCE module) {
    // The slot and the first block come before the companion: without them the load is refused.
    if (!allocThreadBlock(Notification::ProcessAttach)) return 0;
    if (attachCount == 0) loadCompanion(module);
    ++attachCount;
    return 1;
}

void detachProcess() {
    // The system also sends a detach after an attach it was refused; that attach holds nothing.
    if (attachCount == 0) return;
    --attachCount;
    if (attachCount == 0) unloadCompanion();
    freeThreadBlock(Notification::ProcessDetach);
}

}  // namespace

FLT_EXPORT BOOL FLT_CALL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    switch (reason) {
        case DLL_PROCESS_ATTACH: return attachProcess(module);
        case DLL_THREAD_ATTACH: return allocThreadBlock(Notification::ThreadAttach) ? 1 : 0;
        case DLL_THREAD_DETACH: freeThreadBlock(Notification::ThreadDetach); return 1;
        case DLL_PROCESS_DETACH: detachProcess(); return 1;
        default: return 1;
    }
}
