// Counts and failure controls shared by the kernel's services and its test controls.
#pragma once

#include <atomic>
#include <cstdint>

struct KernelCounters {
    std::atomic<int32_t> allocations{0};
    std::atomic<int32_t> writes{0};
    std::atomic<int32_t> systemWrites{0};
    std::atomic<int32_t> liveBlocks{0};
    std::atomic<int32_t> openHandles{0};
    std::atomic<int32_t> liveBitmaps{0};
    std::atomic<int32_t> livePalettes{0};
    std::atomic<int32_t> nullFrees{0};
    std::atomic<int64_t> liveBytes{0};      // bytes of the blocks of 203 and 204 not yet freed
    std::atomic<int64_t> peakLiveBytes{0};  // the most live bytes since the last reset
    std::atomic<bool> stickyWriteErrors{true};
    // The value of the matching count at which the failure happens; 0 is off.
    std::atomic<int32_t> failAllocationAt{0};
    std::atomic<int32_t> shortWriteAt{0};
    std::atomic<int32_t> failSystemWritesFrom{0};
};

KernelCounters& kernelCounters();

// Counts one event and tells whether the control armed for it fires now.
inline bool countAndCheck(std::atomic<int32_t>& count, const std::atomic<int32_t>& armedAt) {
    const int32_t n = count.fetch_add(1) + 1;
    const int32_t at = armedAt.load();
    return at != 0 && n == at;
}

// The same for an event that comes once for every line a save writes, where a locked add would cost a
// tenth of the save's time: a plain load and store. Exact for events on one thread at a time, which is
// how tests count and arm them; events on several threads at once may be counted fewer.
inline bool countFrequentAndCheck(std::atomic<int32_t>& count, const std::atomic<int32_t>& armedAt) {
    const int32_t n = count.load(std::memory_order_relaxed) + 1;
    count.store(n, std::memory_order_relaxed);
    const int32_t at = armedAt.load(std::memory_order_relaxed);
    return at != 0 && n == at;
}
