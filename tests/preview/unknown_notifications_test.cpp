// The notifications DllMain does not know: accepted, and nothing of the module's state changes.
#include <gtest/gtest.h>

#include "preview/module_state.h"
#include "tests/preview/lifecycle_in_process.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

// Sends notification codes outside the four that Windows defines, first with the module detached
// and then attached. Each must return 1 and leave the attach count and the slot as they were;
// while attached, the live blocks are compared after every code as well.
TEST(ModuleNotifications, UnknownCodesAreAcceptedAndChangeNothing) {
    const int32_t blocksBefore = KernelTestLiveBlocks();
    // The defined codes run from 0 to 3, so 4 is the first unknown one and 0xFFFFFFFF the largest
    // a DWORD holds.
    for (const DWORD reason : {DWORD(4), DWORD(5), DWORD(0xFFFFFFFF)}) {
        EXPECT_EQ(notify(reason), 1) << reason;
        EXPECT_EQ(attachCount, 0) << reason;
        EXPECT_EQ(tlsSlot, TLS_OUT_OF_INDEXES) << reason;
    }
    {
        AttachedModule module;
        ASSERT_TRUE(module.attached);
        const DWORD slot = tlsSlot;
        const int32_t blocksAttached = KernelTestLiveBlocks();
        for (const DWORD reason : {DWORD(4), DWORD(0xFFFFFFFF)}) {
            EXPECT_EQ(notify(reason), 1) << reason;
            EXPECT_EQ(attachCount, 1) << reason;
            EXPECT_EQ(tlsSlot, slot) << reason;
            EXPECT_EQ(KernelTestLiveBlocks(), blocksAttached) << reason;
        }
    }
    EXPECT_EQ(KernelTestLiveBlocks(), blocksBefore);
}

}  // namespace
