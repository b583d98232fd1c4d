// The test controls: failure injection and the counts that prove "released on every path".
#include <cstdint>

#include "toolkit/kernel/kernel_counters.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

// Turns the relative n into an absolute count: with 5 calls counted so far, n = 2 stores 7. The
// load and the store are separate steps, so calls another thread makes between them use up part of
// n.
void arm(std::atomic<int32_t>& armedAt, const std::atomic<int32_t>& count, int32_t n) {
    armedAt.store(n <= 0 ? 0 : count.load() + n);
}

}  // namespace

extern "C" void FLT_CALL KernelTestFailAllocation(int32_t n) {
    arm(kernelCounters().failAllocationAt, kernelCounters().allocations, n);
}

extern "C" void FLT_CALL KernelTestShortWrite(int32_t n) {
    arm(kernelCounters().shortWriteAt, kernelCounters().writes, n);
}

extern "C" void FLT_CALL KernelTestFailSystemWrites(int32_t n) {
    arm(kernelCounters().failSystemWritesFrom, kernelCounters().systemWrites, n);
}

extern "C" void FLT_CALL KernelTestStickyWriteErrors(int32_t on) { kernelCounters().stickyWriteErrors.store(on != 0); }

// Arming a control does not reset these totals, so a test compares two readings.
extern "C" int32_t FLT_CALL KernelTestAllocationCount(void) { return kernelCounters().allocations.load(); }
extern "C" int32_t FLT_CALL KernelTestWriteCount(void) { return kernelCounters().writes.load(); }
extern "C" int32_t FLT_CALL KernelTestLiveBlocks(void) { return kernelCounters().liveBlocks.load(); }
extern "C" int32_t FLT_CALL KernelTestOpenHandles(void) { return kernelCounters().openHandles.load(); }
extern "C" int32_t FLT_CALL KernelTestLiveBitmaps(void) { return kernelCounters().liveBitmaps.load(); }
extern "C" int32_t FLT_CALL KernelTestLivePalettes(void) { return kernelCounters().livePalettes.load(); }
extern "C" int32_t FLT_CALL KernelTestNullFrees(void) { return kernelCounters().nullFrees.load(); }

extern "C" int32_t FLT_CALL KernelTestPeakLiveBytes(void) {
    // The peak is kept in 64 bits; clamping keeps a larger one from turning negative in the
    // narrower result.
    const int64_t peak = kernelCounters().peakLiveBytes.load();
    return peak > INT32_MAX ? INT32_MAX : int32_t(peak);
}
extern "C" void FLT_CALL KernelTestResetPeakLiveBytes(void) {
    // Starts from the live bytes, not 0, because blocks still held count towards the next peak:
    // with 100 bytes live, allocating 50 more gives 150.
    kernelCounters().peakLiveBytes.store(kernelCounters().liveBytes.load());
}
