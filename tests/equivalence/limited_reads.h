// A read hook for the equivalence tests: reads that fail from a given position on, as a device error
// there would (a read across it bringing the bytes in front, or failing as a whole), and reads cut to
// one byte, as a reader that takes the file byte by byte makes them.
#pragma once

#include <cstdint>

#include "kernel/kernel_services.h"

struct ReadControls {
    int64_t failFrom = -1;    // reads from this position on fail; a read across it brings the bytes in front
    bool failsWhole = false;  // a read across failFrom fails as a whole, bringing nothing
    bool oneByteAtATime = false;
    uint32_t wholeCount = 0;  // a read of exactly this many bytes is not cut (the entry point's probe)
};

// The hook in place for the object's life, with every control off at the start and the end.
class LimitedReads {
public:
    LimitedReads();
    ~LimitedReads();
    LimitedReads(const LimitedReads&) = delete;
    LimitedReads& operator=(const LimitedReads&) = delete;
    static ReadControls& controls();

private:
    void* readSlot_;
};

inline int32_t positionOf(int32_t handle) { return KernelSeek(handle, 0, kSeekFromCurrent); }
