// The window hooks in place of the kernel's: a window of 50 bytes at offset 100 of a file whose byte at
// each position is the position's low byte, so every read shows where the file really stands.
#include <gtest/gtest.h>

#include <string>

#include "kernel/kernel_services.h"
#include "preview/thread_blocks.h"
#include "preview/window_exchange.h"
#include "tests/preview/lifecycle_in_process.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/test_files.h"

namespace {

constexpr TiffWindow kWindow = {100, 50};
// The hooks work on the window's file whatever handle they are given.
constexpr int32_t kOtherHandle = 4000;

class WindowHooks : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module_.attached);
        std::string bytes;
        for (int i = 0; i < 256; ++i) bytes += char(i);
        writeFileBytes(file_.path(), bytes);
        handle_ = KernelOpen(file_.c_str(), kOpenBinary | kOpenReadOnly, kPermissionRead);
        ASSERT_GE(handle_, 0);
        block_ = callingThreadBlock();
        ASSERT_NE(block_, nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(KernelTestHooksAreDefault(), 1);
        KernelClose(handle_);
    }
    // The byte at the file's real position, or -1 past its end.
    int byteHere() {
        unsigned char byte = 0;
        return KernelRead(handle_, &byte, 1) == 1 ? byte : -1;
    }

    AttachedModule module_;
    TempFile file_;
    int32_t handle_ = -1;
    RedirectBlock* block_ = nullptr;
};

struct SeekCase {
    const char* name;
    int32_t startAt;  // window position set first, from the start
    int32_t offset;
    int32_t origin;
    int32_t result;
    int fileByte;  // the byte read next: the real position; -1 when the seek fails
};

const SeekCase kSeekCases[] = {
    {"from the start", 0, 8, kSeekFromStart, 8, 108},
    {"to the end", 0, 0, kSeekFromEnd, 50, 150},
    {"back from the end", 0, -4, kSeekFromEnd, 46, 146},
    {"from the current position", 8, 5, kSeekFromCurrent, 13, 113},
    {"from the current position to before the window", 0, -30, kSeekFromCurrent, -30, 70},
    {"failing from the start", 0, -200, kSeekFromStart, -1, -1},
    {"failing from the current position", 0, -150, kSeekFromCurrent, -1, -1},
    {"unknown origin", 0, 8, 7, -1, -1},
};

TEST_F(WindowHooks, SeeksStayInTheWindowAndFailuresPassThrough) {
    for (const SeekCase& c : kSeekCases) {
        const WindowExchange exchange(block_, handle_, kWindow);
        ASSERT_EQ(KernelSeek(kOtherHandle, c.startAt, kSeekFromStart), c.startAt) << c.name;
        EXPECT_EQ(KernelSeek(kOtherHandle, c.offset, c.origin), c.result) << c.name;
        if (c.fileByte >= 0) {
            EXPECT_EQ(byteHere(), c.fileByte) << c.name;
        }
    }
}

TEST_F(WindowHooks, OpenGivesTheEpsHandleAtTheWindowStart) {
    const int32_t openBefore = KernelTestOpenHandles();
    const WindowExchange exchange(block_, handle_, kWindow);
    EXPECT_EQ(KernelOpen("no such file", 0, 0), handle_);
    EXPECT_EQ(byteHere(), 100);
    EXPECT_EQ(KernelTestOpenHandles(), openBefore) << "nothing opened";
}

TEST_F(WindowHooks, CloseLeavesTheHandleUsable) {
    const int32_t openBefore = KernelTestOpenHandles();
    {
        const WindowExchange exchange(block_, handle_, kWindow);
        EXPECT_EQ(KernelClose(handle_), 0);
        EXPECT_EQ(KernelTestOpenHandles(), openBefore);
        EXPECT_EQ(KernelTestHooksAreDefault(), 0);
    }
    EXPECT_EQ(KernelTestHooksAreDefault(), 1);
    EXPECT_EQ(KernelSeek(handle_, 8, kSeekFromStart), 8) << "the kernel's own seek again";
    EXPECT_EQ(byteHere(), 8);
}

}  // namespace
