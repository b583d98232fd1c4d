// The window hooks. They seek through the kernel's previous seek hook, never through KernelSeek or
// KernelOpen, which would come straight back into these hooks.
#include "preview/window_hooks.h"

#include "kernel/kernel_services.h"
#include "preview/thread_blocks.h"

namespace {

int32_t seekUnderneath(const RedirectBlock& block, int32_t offset, int32_t origin) {
    const auto previousSeek = reinterpret_cast<KernelSeekHook>(block.seekHook);
    return previousSeek(block.fileHandle, offset, origin);
}

// Window positions become file positions in unsigned arithmetic, as the header's words are unsigned.
int32_t fileOffset(uint32_t windowStart, int32_t offset) { return int32_t(windowStart + uint32_t(offset)); }

}  // namespace

int32_t FLT_CALL windowOpenHook(const char*, int32_t, int32_t) {
    const RedirectBlock& block = *heldThreadBlock();
    seekUnderneath(block, int32_t(block.windowOffset), kSeekFromStart);
    return block.fileHandle;
}

int32_t FLT_CALL windowSeekHook(int32_t, int32_t offset, int32_t origin) {
    const RedirectBlock& block = *heldThreadBlock();
    int32_t position;
    switch (origin) {
        case kSeekFromStart:
            position = seekUnderneath(block, fileOffset(block.windowOffset, offset), kSeekFromStart);
            break;
        case kSeekFromEnd:
            position =
                seekUnderneath(block, fileOffset(block.windowOffset + block.windowLength, offset), kSeekFromStart);
            break;
        default: position = seekUnderneath(block, offset, origin); break;
    }
    // Reduced by the window's offset, a failure could pass for a position.
    if (position < 0) return position;
    return int32_t(uint32_t(position) - block.windowOffset);
}

int32_t FLT_CALL windowCloseHook(int32_t) { return 0; }
