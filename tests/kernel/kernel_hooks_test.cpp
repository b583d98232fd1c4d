// The exchangeable file hooks: slot exchange, undoing, and their reach limited to the calling thread.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/kernel_checks.h"
#include "tests/support/test_files.h"

namespace {

thread_local int openCalls = 0;
thread_local int seekCalls = 0;

int32_t FLT_CALL countingOpen(const char*, int32_t, int32_t) {
    ++openCalls;
    return 77;
}

int32_t FLT_CALL countingSeek(int32_t, int32_t offset, int32_t) {
    ++seekCalls;
    return offset * 2;
}

}  // namespace

TEST(KernelHooks, SwapExchangesTheGivenSlotsAndASecondSwapUndoesIt) {
    void* open = reinterpret_cast<void*>(&countingOpen);
    void* seek = reinterpret_cast<void*>(&countingSeek);
    KernelSwapIoHooks(&open, nullptr, nullptr, &seek, nullptr);
    EXPECT_NE(open, reinterpret_cast<void*>(&countingOpen)) << "the slot holds the former hook";
    EXPECT_EQ(KernelTestHooksAreDefault(), 0);
    EXPECT_EQ(KernelOpen("whatever", kOpenBinary, kPermissionRead), 77);
    EXPECT_EQ(KernelSeek(5, 21, kSeekFromStart), 42);
    EXPECT_EQ(openCalls, 1);
    EXPECT_EQ(seekCalls, 1);
    KernelSwapIoHooks(&open, nullptr, nullptr, &seek, nullptr);
    EXPECT_EQ(open, reinterpret_cast<void*>(&countingOpen));
    EXPECT_EQ(seek, reinterpret_cast<void*>(&countingSeek));
    EXPECT_EQ(KernelTestHooksAreDefault(), 1);
    // The kernel's own open again: a missing file fails instead of answering 77.
    TempFile missing;
    EXPECT_LT(KernelOpen(missing.c_str(), kOpenBinary, kPermissionRead), 0);
}

TEST(KernelHooks, AnExchangeActsOnTheCallingThreadAlone) {
    TempFile file;
    writeFileBytes(file.path(), "data");
    void* open = reinterpret_cast<void*>(&countingOpen);
    KernelSwapIoHooks(&open, nullptr, nullptr, nullptr, nullptr);
    int32_t otherThreadHandle = -1;
    int otherThreadDefault = 0;
    std::thread other([&] {
        otherThreadDefault = KernelTestHooksAreDefault();
        otherThreadHandle = KernelOpen(file.c_str(), kOpenBinary, kPermissionRead);
        KernelClose(otherThreadHandle);
    });
    // Joining before the swap back keeps the other thread's open inside the exchange, and makes
    // its two results readable here.
    other.join();
    EXPECT_EQ(KernelOpen(file.c_str(), kOpenBinary, kPermissionRead), 77);
    KernelSwapIoHooks(&open, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(otherThreadDefault, 1);
    EXPECT_GE(otherThreadHandle, 0);
    EXPECT_NE(otherThreadHandle, 77);
}
