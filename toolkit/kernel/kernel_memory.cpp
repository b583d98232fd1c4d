// Memory blocks of the kernel (203, 204) and the allocation failure control.
#include <cstdlib>
#include <cstring>

#include "toolkit/kernel/kernel_counters.h"
#include "toolkit/kernel/kernel_toolkit.h"

KernelCounters& kernelCounters() {
    static KernelCounters counters;
    return counters;
}

namespace {

void* allocateBlock(uint32_t size, bool zeroed) {
    KernelCounters& counters = kernelCounters();
    if (countAndCheck(counters.allocations, counters.failAllocationAt)) return nullptr;
    // A request for 0 bytes still gets a block of its own, as callers may free it like any other.
    const size_t bytes = size == 0 ? 1 : size;
    void* block = zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
    if (block != nullptr) counters.liveBlocks.fetch_add(1);
    return block;
}

}  // namespace

extern "C" void* FLT_CALL KernelAlloc(uint32_t size) { return allocateBlock(size, false); }

// kind 1 asks for a zero-filled block; every other kind is served the same way.
extern "C" void* FLT_CALL KernelAllocEx(uint32_t size, int32_t kind) {
    (void)kind;
    return allocateBlock(size, true);
}

extern "C" int32_t FLT_CALL KernelFree(void* block) {
    if (block == nullptr) {
        // Accepted here, but counted: a real kernel need not take a free of no block.
        kernelCounters().nullFrees.fetch_add(1);
        return 0;
    }
    std::free(block);
    kernelCounters().liveBlocks.fetch_sub(1);
    return 1;
}
