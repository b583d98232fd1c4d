// Filling the RedirectBlock and exchanging the kernel's hooks with its slots, and back.
#include "preview/window_exchange.h"

#include "kernel/kernel_services.h"
#include "preview/window_hooks.h"

namespace {

// Reads and writes are never redirected: the companion reads the EPS file's own handle directly.
void swapWindowHooks(RedirectBlock* block) {
    KernelSwapIoHooks(&block->openHook, nullptr, nullptr, &block->seekHook, &block->closeHook);
}

}  // namespace

WindowExchange::WindowExchange(RedirectBlock* block, int32_t fileHandle, const TiffWindow& window) : block_(block) {
    block->fileHandle = fileHandle;
    block->windowLength = window.length;
    block->windowOffset = window.offset;
    block->openHook = reinterpret_cast<void*>(&windowOpenHook);
    block->seekHook = reinterpret_cast<void*>(&windowSeekHook);
    block->closeHook = reinterpret_cast<void*>(&windowCloseHook);
    swapWindowHooks(block);
}

WindowExchange::~WindowExchange() { swapWindowHooks(block_); }
