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

// Each block carries its size in a header in front of it, so that a free can take it off the live
// bytes whose peak the tests read; the header keeps the block's 16-byte alignment.
constexpr size_t kBlockHeader = 16;

void notePeak(KernelCounters& counters, int64_t live) {
    int64_t peak = counters.peakLiveBytes.load();
    while (live > peak && !counters.peakLiveBytes.compare_exchange_weak(peak, live)) {
    }
}

void* allocateBlock(uint32_t size, bool zeroed) {
    KernelCounters& counters = kernelCounters();
    if (countAndCheck(counters.allocations, counters.failAllocationAt)) return nullptr;
    // A request for 0 bytes still gets a block of its own, as callers may free it like any other.
    const size_t bytes = kBlockHeader + (size == 0 ? 1 : size);
    auto* header = static_cast<uint8_t*>(zeroed ? std::calloc(1, bytes) : std::malloc(bytes));
    if (header == nullptr) return nullptr;
    std::memcpy(header, &size, sizeof size);
    counters.liveBlocks.fetch_add(1);
    notePeak(counters, counters.liveBytes.fetch_add(size) + size);
    return header + kBlockHeader;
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
    uint8_t* header = static_cast<uint8_t*>(block) - kBlockHeader;
    uint32_t size = 0;
    std::memcpy(&size, header, sizeof size);
    std::free(header);
    kernelCounters().liveBlocks.fetch_sub(1);
    kernelCounters().liveBytes.fetch_sub(size);
    return 1;
}
