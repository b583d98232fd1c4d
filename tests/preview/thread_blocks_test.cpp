// The lifecycle's notifications over the module's static library: the slot, each thread's block,
// and attaches the system would refuse.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "preview/module_state.h"
#include "preview/thread_blocks.h"
#include "tests/preview/lifecycle_in_process.h"
#include "tests/support/kernel_checks.h"

namespace {

// Sends the lifecycle notifications by direct call and watches the shared state they change: the
// attach count, the TLS slot and the number of live blocks. The tests cover nested attaches,
// attaches refused for want of memory or of a slot, and a second thread coming and going. Each one
// compares the live blocks with a count taken at its start or just after attaching, so a block
// left behind shows.
TEST(ThreadBlocks, OnlyTheFirstAttachTakesTheSlotAndOnlyTheLastDetachGivesItBack) {
    const int32_t blocksBefore = KernelTestLiveBlocks();
    ASSERT_EQ(notify(DLL_PROCESS_ATTACH), 1);
    const DWORD slot = tlsSlot;
    RedirectBlock* const block = heldThreadBlock();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(companionModule, nullptr) << "no own file name, no companion";
    EXPECT_EQ(companionInfo, nullptr);
    EXPECT_EQ(companionLoad, nullptr);
    EXPECT_EQ(KernelTestLiveBlocks(), blocksBefore + 1);

    EXPECT_EQ(notify(DLL_PROCESS_ATTACH), 1);
    EXPECT_EQ(attachCount, 2);
    EXPECT_EQ(tlsSlot, slot) << "a second attach must not replace the slot in use";
    EXPECT_EQ(heldThreadBlock(), block) << "the thread keeps the block it has";
    EXPECT_EQ(KernelTestLiveBlocks(), blocksBefore + 1);

    EXPECT_EQ(notify(DLL_PROCESS_DETACH), 1);
    EXPECT_EQ(attachCount, 1);
    EXPECT_EQ(tlsSlot, slot) << "the slot stays while an attach is left";
    // Blocks belong to threads and the slot to the module, so this first detach already frees the
    // block while the slot waits for the count to reach 0.
    EXPECT_EQ(heldThreadBlock(), nullptr) << "the detaching thread's block is released";
    EXPECT_EQ(KernelTestLiveBlocks(), blocksBefore);

    EXPECT_EQ(notify(DLL_PROCESS_DETACH), 1);
    EXPECT_EQ(attachCount, 0);
    EXPECT_EQ(tlsSlot, TLS_OUT_OF_INDEXES);
    EXPECT_EQ(KernelTestLiveBlocks(), blocksBefore);
}

// Leaves the process without a free TLS slot, so the caller must give every returned slot back
// with TlsFree.
std::vector<DWORD> takeAllSlots() {
    std::vector<DWORD> taken;
    for (DWORD slot = TlsAlloc(); slot != TLS_OUT_OF_INDEXES && taken.size() < 100000; slot = TlsAlloc()) {
        taken.push_back(slot);
    }
    return taken;
}

// The system follows a refused attach with a detach; neither may leave anything behind.
TEST(ThreadBlocks, RefusedAttachHoldsNothing) {
    FailureControlsOff controlsOff;
    for (const bool slotsExhausted : {false, true}) {
        const int32_t blocksBefore = KernelTestLiveBlocks();
        std::vector<DWORD> taken;
        if (slotsExhausted) {
            taken = takeAllSlots();
        } else {
            // Makes the next allocation fail, so this attach is refused for want of a block, the
            // other for want of a slot.
            KernelTestFailAllocation(1);
        }
        EXPECT_EQ(notify(DLL_PROCESS_ATTACH), 0) << slotsExhausted;
        KernelTestFailAllocation(0);
        // Given back before the checks, so that the rest of the process can allocate slots again.
        for (const DWORD slot : taken) TlsFree(slot);
        EXPECT_EQ(tlsSlot, TLS_OUT_OF_INDEXES) << slotsExhausted;
        EXPECT_EQ(attachCount, 0) << slotsExhausted;
        // The count is already 0 here; a detach that lowered it regardless would leave -1 and
        // upset the next attach.
        EXPECT_EQ(notify(DLL_PROCESS_DETACH), 1) << slotsExhausted;
        EXPECT_EQ(attachCount, 0) << slotsExhausted;
        EXPECT_EQ(KernelTestLiveBlocks(), blocksBefore) << slotsExhausted;
    }
}

TEST(ThreadBlocks, ThreadAttachAndDetach) {
    FailureControlsOff controlsOff;
    AttachedModule module;
    ASSERT_TRUE(module.attached);
    const int32_t blocksBefore = KernelTestLiveBlocks();
    RedirectBlock* const mainBlock = heldThreadBlock();
    // Blocks are found through thread-local storage, so a real second thread is needed to see one
    // separate from the main thread's.
    std::thread([&] {
        EXPECT_EQ(heldThreadBlock(), nullptr) << "a thread the system has not announced";
        EXPECT_EQ(notify(DLL_THREAD_ATTACH), 1);
        RedirectBlock* const block = heldThreadBlock();
        EXPECT_NE(block, nullptr);
        EXPECT_NE(block, mainBlock) << "each thread has its own";
        EXPECT_EQ(KernelTestLiveBlocks(), blocksBefore + 1);
        EXPECT_EQ(notify(DLL_THREAD_DETACH), 1);
        EXPECT_EQ(heldThreadBlock(), nullptr);
        EXPECT_EQ(KernelTestLiveBlocks(), blocksBefore);
        EXPECT_EQ(notify(DLL_THREAD_DETACH), 1) << "a detach with no block has nothing to release";

        // The failure is spent on the refused attach: callingThreadBlock below allocates
        // successfully with no reset in between.
        KernelTestFailAllocation(1);
        EXPECT_EQ(notify(DLL_THREAD_ATTACH), 0);
        EXPECT_EQ(heldThreadBlock(), nullptr);
        EXPECT_NE(callingThreadBlock(), nullptr) << "a block on first use";
        // Releases the block made on first use, which the final count relies on.
        EXPECT_EQ(notify(DLL_THREAD_DETACH), 1);
    }).join();
    EXPECT_EQ(KernelTestLiveBlocks(), blocksBefore);
}

}  // namespace
