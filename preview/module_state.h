// The module-wide state of the lifecycle and the per-thread RedirectBlock. Module-wide state is written
// only while the system's attach and detach notifications are handled, so the entry points read it
// without locks.
#pragma once

#include <cstdint>

#include "filter/host_records.h"
#include "platform/system_services.h"

using CompanionInfoEntry = int32_t(FLT_CALL*)(FltInfoRequest* request);
using CompanionLoadEntry = int32_t(FLT_CALL*)(FltLoadRequest* request);

// One per thread, reached through tlsSlot: the TIFF window of the delegation running on this thread
// and the slots that change places with the kernel's open, seek and close hooks.
struct RedirectBlock {
    int32_t fileHandle;     // the EPS file's open handle
    uint32_t windowLength;  // length of the TIFF section
    uint32_t windowOffset;  // file offset of the TIFF section
    // While the hooks are exchanged these hold the kernel's previous hooks, so they must hold pointers.
    void* openHook;
    void* seekHook;
    void* closeHook;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(RedirectBlock) == 24, "RedirectBlock is six 32-bit words");
#endif

// Process attaches not yet matched by a process detach.
extern int32_t attachCount;
// The slot whose per-thread value is the thread's RedirectBlock; TLS_OUT_OF_INDEXES while none is held.
extern DWORD tlsSlot;
// The loaded companion TIFF filter and its two entry points; each may be empty.
extern HMODULE companionModule;
extern CompanionInfoEntry companionInfo;
extern CompanionLoadEntry companionLoad;
