// Kernel memory, bitmap storage and palettes, and the allocation failure control.
#include <gtest/gtest.h>

#include <cstring>

#include "filter/host_records.h"
#include "tests/support/kernel_checks.h"

// The tests read the kernel's live counts, take and release storage, and compare again, so they
// check differences and don't depend on what was already held. Blocks, bitmaps and palettes are
// counted apart: a bitmap or palette raises its own count and leaves the block count alone.
// Failure and peak tests first arm or reset a control, and what they measure counts from that
// call.
TEST(KernelMemory, ZeroSizedBlockIsARealBlock) {
    KernelSnapshot before;
    void* block = KernelAlloc(0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(KernelTestLiveBlocks(), before.blocks + 1);
    KernelFree(block);
    expectNothingHeld(before);
}

TEST(KernelMemory, AllocationFailsExactlyAtTheArmedCount) {
    FailureControlsOff off;
    KernelSnapshot before;
    // Counting starts here and runs across both allocation functions: KernelAlloc is the first,
    // KernelAllocEx the second and refused. The third succeeds, so one arming refuses a single
    // allocation.
    KernelTestFailAllocation(2);
    void* first = KernelAlloc(16);
    void* second = KernelAllocEx(24, 1);
    void* third = KernelAlloc(16);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    KernelFree(first);
    KernelFree(third);
    expectNothingHeld(before);
}

TEST(KernelMemory, ZeroFilledKindAndCounting) {
    const int32_t made = KernelTestAllocationCount();
    uint8_t* block = static_cast<uint8_t*>(KernelAllocEx(24, 1));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(block[i], 0);
    EXPECT_EQ(KernelTestAllocationCount(), made + 1);
    KernelFree(block);
}

TEST(KernelMemory, PeakOfLiveBytesSinceTheReset) {
    KernelSnapshot before;
    KernelTestResetPeakLiveBytes();
    const int32_t live = KernelTestPeakLiveBytes();
    void* first = KernelAlloc(1000);
    void* second = KernelAllocEx(3000, 1);
    KernelFree(first);
    void* third = KernelAlloc(500);
    // The peak is reached with the first two blocks, 1000 + 3000 = 4000. After the first is freed,
    // 3000 + 500 = 3500 stays below it.
    EXPECT_EQ(KernelTestPeakLiveBytes(), live + 4000);
    KernelFree(second);
    KernelFree(third);
    // The reset starts from what is live, so a call measured after it counts only its own blocks.
    KernelTestResetPeakLiveBytes();
    EXPECT_EQ(KernelTestPeakLiveBytes(), live);
    expectNothingHeld(before);
}

TEST(KernelBitmap, StorageIsSetUpAndCountedApartFromBlocks) {
    KernelSnapshot before;
    const int32_t bitmaps = KernelTestLiveBitmaps();
    FltBitmap bitmap = {};
    ASSERT_EQ(KernelInitBitmap(&bitmap, 7, 5, 24), 1);
    EXPECT_EQ(bitmap.width, 7);
    EXPECT_EQ(bitmap.height, 5);
    EXPECT_EQ(bitmap.stride, 24);  // 21 bytes padded to whole 32-bit words
    ASSERT_NE(bitmap.storage, nullptr);
    EXPECT_EQ(KernelTestLiveBitmaps(), bitmaps + 1);
    EXPECT_EQ(KernelTestLiveBlocks(), before.blocks);
    KernelFreeBitmap(&bitmap);
    EXPECT_EQ(bitmap.storage, nullptr);
    EXPECT_EQ(KernelTestLiveBitmaps(), bitmaps);
}

TEST(KernelBitmap, SizesThatOverflowOrAreNegativeAreRefused) {
    struct Case {
        int32_t width, height, bits;
    };
    // The sizes break at different steps. 0x40000000 pixels of 32 bits need 2^32 bytes for one
    // row, which wraps to 0 in 32 bits. For 100000 x 100000 a row of 400000 bytes fits, but 100000
    // rows make 40000000000 bytes.
    const Case cases[] = {
        {0x7FFFFFFF, 0x7FFFFFFF, 32}, {0x40000000, 1, 32}, {100000, 100000, 32}, {-1, 5, 8}, {5, -1, 8}, {5, 5, 0}};
    const int32_t bitmaps = KernelTestLiveBitmaps();
    for (const Case& c : cases) {
        FltBitmap bitmap = {};
        EXPECT_LT(KernelInitBitmap(&bitmap, c.width, c.height, c.bits), 0) << c.width << "x" << c.height;
        EXPECT_EQ(bitmap.storage, nullptr);
    }
    EXPECT_EQ(KernelTestLiveBitmaps(), bitmaps);
}

TEST(KernelPalette, HandleHoldsACopyOfTheEntries) {
    KernelSnapshot before;
    const int32_t palettes = KernelTestLivePalettes();
    uint8_t entries[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    const uintptr_t palette = KernelCreatePalette(entries, 2);
    ASSERT_NE(palette, 0u);
    // Overwriting the caller's array after the creation tells a copy from a kept pointer: byte 4,
    // the start of the second four-byte entry, must still read 255 and not 7.
    std::memset(entries, 7, sizeof entries);
    int32_t count = 0;
    const uint8_t* copy = KernelPaletteEntries(palette, &count);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(copy[0], 0);
    EXPECT_EQ(copy[4], 255);
    EXPECT_EQ(KernelTestLivePalettes(), palettes + 1);
    EXPECT_EQ(KernelTestLiveBlocks(), before.blocks);
    KernelDestroyPalette(palette);
    EXPECT_EQ(KernelTestLivePalettes(), palettes);
}
