// Delegations on threads the system never announced: a block on first use, and when none can be had,
// -1 with nothing exchanged, nothing held and the companion not called.
#include <gtest/gtest.h>

#include <thread>

#include "filter/entry_points.h"
#include "filter/result_codes.h"
#include "preview/module_state.h"
#include "preview/thread_blocks.h"
#include "tests/preview/lifecycle_in_process.h"
#include "tests/support/eps_files.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/test_files.h"

namespace {

int32_t companionCalls = 0;

int32_t FLT_CALL acceptingInfo(FltInfoRequest*) {
    ++companionCalls;
    return ResultSuccess;
}

int32_t FLT_CALL succeedingLoad(FltLoadRequest*) {
    ++companionCalls;
    return ResultSuccess;
}

int32_t FLT_CALL describesAPreview(const char*, FltFileInfo* info) {
    info->format = FormatEpsPreview;
    return ResultSuccess;
}

class DelegationWithoutBlock : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module_.attached);
        companionInfo = &acceptingInfo;
        companionLoad = &succeedingLoad;
        companionCalls = 0;
        writeFileBytes(file_.path(), shortPreviewEps("any TIFF data"));
    }
    void TearDown() override {
        companionInfo = nullptr;
        companionLoad = nullptr;
    }
    // Runs both branches on a new thread, which has no block; the n-th allocation fails when n > 0.
    void delegateOnNewThread(int32_t failInfoAllocation, int32_t failLoadAllocation, int32_t* infoResult,
                             int32_t* loadResult, bool* blockAfterwards) {
        std::thread([&] {
            FailureControlsOff controlsOff;
            const KernelSnapshot before;
            FltFileInfo info = {};
            FltInfoRequest infoRequest = {};
            infoRequest.fileInfo = &info;
            infoRequest.fileHandle = KernelOpen(file_.c_str(), kOpenBinary | kOpenReadOnly, kPermissionRead);
            KernelTestFailAllocation(failInfoAllocation);
            *infoResult = fltInfo(&infoRequest);
            KernelClose(infoRequest.fileHandle);

            FltLoadRequest loadRequest = {};
            loadRequest.fileName = file_.c_str();
            loadRequest.infoCallback = &describesAPreview;
            KernelTestFailAllocation(failLoadAllocation);
            *loadResult = fltLoad(&loadRequest);
            KernelTestFailAllocation(0);

            *blockAfterwards = heldThreadBlock() != nullptr;
            notify(DLL_THREAD_DETACH);
            expectNothingHeld(before);
        }).join();
    }

    AttachedModule module_;
    TempFile file_;
};

TEST_F(DelegationWithoutBlock, TheThreadGetsABlockOnFirstUse) {
    int32_t infoResult = 0, loadResult = 0;
    bool blockAfterwards = false;
    delegateOnNewThread(0, 0, &infoResult, &loadResult, &blockAfterwards);
    EXPECT_EQ(infoResult, ResultSuccess);
    EXPECT_EQ(loadResult, ResultSuccess);
    EXPECT_EQ(companionCalls, 2);
    EXPECT_TRUE(blockAfterwards);
}

// fltInfo's first allocation is its statement buffer, the block is its second; fltLoad's first is the block.
TEST_F(DelegationWithoutBlock, NoBlockToBeHadFailsWithoutExchange) {
    int32_t infoResult = 0, loadResult = 0;
    bool blockAfterwards = true;
    delegateOnNewThread(2, 1, &infoResult, &loadResult, &blockAfterwards);
    EXPECT_EQ(infoResult, ResultNoMemory);
    EXPECT_EQ(loadResult, ResultNoMemory);
    EXPECT_EQ(companionCalls, 0);
    EXPECT_FALSE(blockAfterwards);
}

}  // namespace
