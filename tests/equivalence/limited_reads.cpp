/*
 * While a LimitedReads object lives, the kernel's reads go through limitedRead, which shortens or
 * refuses them by the thread's ReadControls and passes the rest to the hook that was there before.
 */
#include "tests/equivalence/limited_reads.h"

namespace {

thread_local ReadControls readControls;
thread_local KernelReadHook formerRead = nullptr;
thread_local KernelSeekHook formerSeek = nullptr;

int32_t FLT_CALL limitedRead(int32_t handle, void* buffer, uint32_t count) {
    // The cut comes first: a one-byte read never crosses failFrom, so failsWhole then matters only
    // for reads of wholeCount bytes.
    if (readControls.oneByteAtATime && count > 1 && count != readControls.wholeCount) count = 1;
    if (readControls.failFrom >= 0) {
        const int64_t position = formerSeek(handle, 0, kSeekFromCurrent);
        if (position >= readControls.failFrom) return -1;
        if (position + int64_t(count) > readControls.failFrom) {
            if (readControls.failsWhole) return -1;
            // With failFrom 100, a read of 16 at position 90 is cut to 10.
            count = uint32_t(readControls.failFrom - position);
        }
    }
    return formerRead(handle, buffer, count);
}

}  // namespace

LimitedReads::LimitedReads() : readSlot_(reinterpret_cast<void*>(&limitedRead)) {
    // The swap leaves the former hook in readSlot_, which the destructor swaps back in.
    KernelSwapIoHooks(nullptr, &readSlot_, nullptr, nullptr, nullptr);
    formerRead = reinterpret_cast<KernelReadHook>(readSlot_);
    // The seek hook is swapped out and straight back only to learn the kernel's own.
    void* probe = reinterpret_cast<void*>(&limitedRead);
    KernelSwapIoHooks(nullptr, nullptr, nullptr, &probe, nullptr);
    formerSeek = reinterpret_cast<KernelSeekHook>(probe);
    KernelSwapIoHooks(nullptr, nullptr, nullptr, &probe, nullptr);
    readControls = ReadControls{};
}

LimitedReads::~LimitedReads() {
    KernelSwapIoHooks(nullptr, &readSlot_, nullptr, nullptr, nullptr);
    readControls = ReadControls{};
}

ReadControls& LimitedReads::controls() { return readControls; }
