// A written file is one the module reads itself: identified as format 16 with the position on the
// digits, and loaded back with its rows in the order written.
#include <gtest/gtest.h>

#include "filter/entry_points.h"
#include "filter/result_codes.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/save_host.h"
#include "tests/support/test_files.h"

namespace {

struct LoadHost {
    FltFileInfo info{};
    std::vector<std::vector<uint8_t>> rows;
    int32_t width = 0;
};

thread_local LoadHost* activeLoad = nullptr;

int32_t FLT_CALL describeFile(const char*, FltFileInfo* info) {
    *info = activeLoad->info;
    return 1;
}

int32_t FLT_CALL takeRow(HostWord, FltBitmap*, uint8_t* row, int32_t, int32_t, int32_t, HostWord) {
    activeLoad->rows.emplace_back(row, row + activeLoad->width);
    return 1;
}

TEST(ReadBack, WrittenFileIsIdentifiedAndLoadsBack) {
    TempFile file;
    SaveHost save(100, 50, file.path());
    save.source.rowOrder = kRowOrderBottomUp;
    ASSERT_EQ(runSave(save), 1);
    const std::string bytes = readFileBytes(file.path());
    const size_t firstDigits = bytes.find("dopic\r\n") + 7;
    const KernelSnapshot before;

    LoadHost load;
    const int32_t handle = KernelOpen(file.c_str(), kOpenBinary, kPermissionRead);
    ASSERT_GE(handle, 0);
    FltInfoRequest identify{};
    identify.fileHandle = handle;
    identify.fileInfo = &load.info;
    EXPECT_EQ(fltInfo(&identify), 1);
    EXPECT_EQ(load.info.format, FormatEpsRaster);
    EXPECT_EQ(load.info.width, 100);
    EXPECT_EQ(load.info.height, 50);
    EXPECT_EQ(load.info.bitsPerPixel, 8);
    // The position is on the digits or on the line end before them.
    const int32_t position = KernelSeek(handle, 0, kSeekFromCurrent);
    EXPECT_GE(position, int32_t(firstDigits - 2));
    EXPECT_LE(position, int32_t(firstDigits));
    KernelClose(handle);

    FltBitmap bitmap{};
    FltLoadRequest request{};
    request.fileName = file.c_str();
    request.bitmap = &bitmap;
    request.rowCallback = &takeRow;
    request.infoCallback = &describeFile;
    request.readBufferSize = 4096;
    load.width = 100;
    activeLoad = &load;
    EXPECT_EQ(fltLoad(&request), 1);
    activeLoad = nullptr;
    KernelFreeBitmap(&bitmap);
    KernelDestroyPalette(bitmap.palette);

    // The bitmap stored its bottom row first, so the file, and the load, begin with its last row.
    std::vector<std::vector<uint8_t>> topFirst(save.storedRows.rbegin(), save.storedRows.rend());
    EXPECT_EQ(load.rows, topFirst);
    expectNothingHeld(before);
}

}  // namespace
