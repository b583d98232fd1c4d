// Files in memory behind the kernel's file services: the services keep the kernel's results, and the
// module reads, writes and delegates to its companion over them as over files on disk.
#include <gtest/gtest.h>

#include <cstring>

#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "tests/support/eps_files.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/module_library.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "tests/support/tiff_files.h"
#include "toolkit/harness/file_description.h"
#include "toolkit/harness/memory_files.h"
#include "toolkit/harness/standard_callbacks.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Follows one read handle and one write handle through the hooked services, checking the return
// values at each edge, then looks at the stored bytes directly once the scope has ended.
TEST(MemoryFiles, TheServicesGiveTheKernelsResults) {
    MemoryFiles files;
    files.put("in", bytesOf("abcdef"));
    const KernelSnapshot before;
    {
        MemoryFileScope scope(&files);
        EXPECT_LT(KernelOpen("missing", kOpenBinary, kPermissionRead), 0);
        const int32_t in = KernelOpen("in", kOpenBinary, kPermissionRead);
        ASSERT_GE(in, 0);
        char buffer[8] = {};
        EXPECT_EQ(KernelRead(in, buffer, 4), 4);
        EXPECT_EQ(std::string(buffer, 4), "abcd");
        // Four of the six bytes are already read, so two remain; the read after this one finds
        // none and returns 0, which is the end of the file and not an error.
        EXPECT_EQ(KernelRead(in, buffer, 8), 2) << "a read past the end brings what there is";
        EXPECT_EQ(KernelRead(in, buffer, 8), 0);
        // The position stands at 6 after the reads, so two back is 4.
        EXPECT_EQ(KernelSeek(in, -2, kSeekFromCurrent), 4);
        EXPECT_EQ(KernelSeek(in, -1, kSeekFromStart), -1) << "no position before the start";
        EXPECT_EQ(KernelSeek(in, 0, kSeekFromEnd), 6);
        EXPECT_EQ(KernelSeek(in, 0, 7), -1) << "an origin the kernel does not know";

        const int32_t out = KernelOpen("out", kOpenBinary | kOpenCreate | kOpenTruncate | kOpenReadWrite,
                                       kPermissionRead | kPermissionWrite);
        ASSERT_GE(out, 0);
        EXPECT_NE(out, in);
        // Seeking past the end of the empty file is allowed and does not lengthen it by itself.
        // The write of "xy" at 2 does, which leaves the four bytes 0, 0, x, y checked below.
        EXPECT_EQ(KernelSeek(out, 2, kSeekFromStart), 2);
        EXPECT_EQ(KernelWrite(out, "xy", 2), 2) << "a write past the end fills the gap with zeros";
        EXPECT_EQ(KernelWrite(out, "z", 0), 0);
        EXPECT_EQ(files.openHandles(), 2);
        EXPECT_EQ(KernelClose(out), 0);
        // A second close must fail without disturbing the other handle, which is still open and
        // closes normally next.
        EXPECT_EQ(KernelClose(out), -1) << "a closed handle is no handle";
        EXPECT_EQ(KernelClose(in), 0);
        EXPECT_TRUE(scope.hooksInPlace());
    }
    EXPECT_EQ(files.openHandles(), 0);
    ASSERT_NE(files.find("out"), nullptr);
    EXPECT_EQ(*files.find("out"), (std::vector<uint8_t>{0, 0, 'x', 'y'}));
    EXPECT_EQ(*files.find("in"), bytesOf("abcdef")) << "reads leave a file as it was";
    expectNothingHeld(before, "memory files");
}

TEST(MemoryFiles, AScopeSeesWhenItsHooksWereExchanged) {
    MemoryFiles files;
    MemoryFileScope scope(&files);
    void* open = nullptr;  // swapped in for the open hook, then put back
    // The call exchanges values: after it, open holds the hook that was in place, and the services
    // have null instead. Passing the same variable again therefore puts the hook back.
    KernelSwapIoHooks(&open, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(scope.hooksInPlace());
    KernelSwapIoHooks(&open, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(scope.hooksInPlace());
}

// Loads the module afresh for each test. If SetUp fails, googletest skips the test body but still
// calls TearDown, so unloading has to cope with a library that never loaded.
class ModuleOverMemoryFiles : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(loadModuleLibrary(programFolder() + "/ZPEPS80N.DLL", &module_)); }
    void TearDown() override { unloadModuleLibrary(&module_); }

    // Identifies and loads the named file; the rows as the loader hands them over.
    KeptRows load(const char* name, int32_t expectedFormat) {
        // The description comes first because the loader request depends on it: the row length
        // below is worked out from the width and depth found here.
        FltFileInfo info = {};
        EXPECT_EQ(describeFile(module_, name, &info), ResultSuccess) << name;
        EXPECT_EQ(info.format, expectedFormat) << name;
        GivenDescription description(info);
        KeptRows kept;
        // Rounds up to whole bytes: 9 pixels of 24 bits are 216 bits, and (216 + 7) / 8 gives 27.
        // The 64-bit product keeps a large width from overflowing.
        kept.bytesPerRow = (int64_t(info.width) * info.bitsPerPixel + 7) / 8;
        FltBitmap bitmap = {};
        bitmap.flags = kBitmapStorageReady;
        FltLoadRequest request = keptRowsRequest(name, &bitmap, &kept, 97);
        EXPECT_EQ(module_.load(&request), ResultSuccess) << name;
        // The palette left in the bitmap is this function's to destroy, as the caller gets only
        // the rows.
        KernelDestroyPalette(bitmap.palette);
        return kept;
    }

    ModuleLibrary module_;
};

std::vector<std::vector<uint8_t>> rowsOf(const TestImage& image) {
    std::vector<std::vector<uint8_t>> rows;
    for (int32_t y = 0; y < image.height; ++y) rows.push_back(image.row(y));
    return rows;
}

TEST_F(ModuleOverMemoryFiles, ReadsWritesAndDelegatesWithoutTouchingTheDisk) {
    const TestImage text = patternImage(11, 4, 8, 3);
    const TestImage preview = patternImage(9, 3, 24, 5);
    MemoryFiles files;
    files.put("text.eps", bytesOf(hexEpsFile(text)));
    // The PostScript section holds a different image, 2 x 2, so a load that took it in place of
    // the 9 x 3 preview would return other rows and fail.
    files.put("preview.eps", bytesOf(binaryHeaderEps(hexEpsFile(patternImage(2, 2, 8)), uncompressedTiff(preview))));
    const KernelSnapshot before;
    // Declared after the files it points to, so it is destroyed before them.
    MemoryFileScope scope(&files);

    EXPECT_EQ(load("text.eps", FormatEpsRaster).rows, rowsOf(text));
    // The companion reads the TIFF section through the module's window over the memory file.
    EXPECT_EQ(load("preview.eps", FormatEpsPreview).rows, rowsOf(preview));

    MemoryGreyView view;
    view.width = text.width;
    view.height = text.height;
    // Supplies the saver with one row on each call. At 8 bits a pixel a row is exactly width
    // bytes, and the return value is the module's own result code.
    view.fillRow = [&](int32_t rowIndex, uint8_t* row) {
        std::memcpy(row, text.row(rowIndex).data(), size_t(text.width));
        return int32_t(ResultSuccess);
    };
    FltBitmap source = {};
    source.width = text.width;
    source.height = text.height;
    FltSaveRequest save = saveRequestFor("saved.eps", &source, memoryGreyViewCalls(&view));
    EXPECT_EQ(module_.save(&save), ResultSuccess);
    EXPECT_EQ(view.argumentFaults, 0);
    ASSERT_NE(files.find("saved.eps"), nullptr);
    // Loading the saved file through the same path proves that the rows survive the round trip,
    // not merely that a file was made.
    EXPECT_EQ(load("saved.eps", FormatEpsRaster).rows, rowsOf(text));

    EXPECT_TRUE(scope.hooksInPlace());
    EXPECT_EQ(files.openHandles(), 0);
    // Counted while the scope is still active, against figures taken before it began, so neither
    // the module's work nor the scope may be holding a kernel block or handle.
    EXPECT_EQ(KernelTestLiveBlocks(), before.blocks);
    EXPECT_EQ(KernelTestOpenHandles(), before.handles);
}

}  // namespace
