// Proof that a call released what it took: the kernel's counts before and after.
#pragma once

#include <gtest/gtest.h>

#include "toolkit/kernel/kernel_toolkit.h"

struct KernelSnapshot {
    int32_t blocks = KernelTestLiveBlocks();
    int32_t handles = KernelTestOpenHandles();
    int32_t nullFrees = KernelTestNullFrees();
};

inline void expectNothingHeld(const KernelSnapshot& before, const char* where = "") {
    EXPECT_EQ(KernelTestLiveBlocks(), before.blocks) << "blocks left live " << where;
    EXPECT_EQ(KernelTestOpenHandles(), before.handles) << "handles left open " << where;
    EXPECT_EQ(KernelTestHooksAreDefault(), 1) << "hooks not restored " << where;
    EXPECT_EQ(KernelTestNullFrees(), before.nullFrees) << "frees of no block " << where;
}

// Turns every failure control off when a test ends, whatever it armed.
struct FailureControlsOff {
    ~FailureControlsOff() {
        KernelTestFailAllocation(0);
        KernelTestShortWrite(0);
        KernelTestFailSystemWrites(0);
        KernelTestStickyWriteErrors(1);
    }
};
