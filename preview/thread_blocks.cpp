// Each thread's RedirectBlock, kept as the thread's value of tlsSlot.
#include "preview/thread_blocks.h"

#include "kernel/kernel_services.h"

namespace {

// The kernel's block kind for the RedirectBlock.
constexpr int32_t kRedirectBlockKind = 1;

bool slotHeld() { return tlsSlot != TLS_OUT_OF_INDEXES; }

void giveSlotBack() {
    TlsFree(tlsSlot);
    tlsSlot = TLS_OUT_OF_INDEXES;
}

void releaseCallingThreadBlock() {
    RedirectBlock* block = heldThreadBlock();
    if (block == nullptr) return;
    TlsSetValue(tlsSlot, nullptr);
    KernelFree(block);
}

}  // namespace

RedirectBlock* heldThreadBlock() {
    if (!slotHeld()) return nullptr;
    return static_cast<RedirectBlock*>(TlsGetValue(tlsSlot));
}

RedirectBlock* callingThreadBlock() {
    if (!slotHeld()) return nullptr;
    if (RedirectBlock* held = heldThreadBlock()) return held;
    auto* block = static_cast<RedirectBlock*>(KernelAllocEx(sizeof(RedirectBlock), kRedirectBlockKind));
    if (block == nullptr) return nullptr;
    if (!TlsSetValue(tlsSlot, block)) {
        KernelFree(block);
        return nullptr;
    }
    return block;
}

bool allocThreadBlock(Notification notification) {
    // Only the first process attach takes a slot: a later one must not replace the slot in use.
    const bool firstAttach = notification == Notification::ProcessAttach && attachCount == 0;
    if (firstAttach) {
        tlsSlot = TlsAlloc();
        if (!slotHeld()) return false;
    }
    if (callingThreadBlock() != nullptr) return true;
    if (firstAttach) giveSlotBack();
    return false;
}

void freeThreadBlock(Notification notification) {
    releaseCallingThreadBlock();
    if (notification == Notification::ProcessDetach && attachCount == 0 && slotHeld()) giveSlotBack();
}
