// What the module's own writer makes is read back: byte for byte the layout the other tests build,
// identified as format 16 with the position on the digits, and loaded with exactly the rows written,
// in the order written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filter/entry_points.h"
#include "filter/result_codes.h"
#include "psread/hex_raster_loader.h"
#include "tests/support/eps_files.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/save_host.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "toolkit/harness/filter_requests.h"

namespace {

// The host's side of one round trip: rows is what the save fetches, loaded what the load delivers.
// Its address travels through the callbacks as a HostWord, so the object must stay in place until
// both calls are done.
struct HostImage {
    ByteRows rows;
    FltBitmap view = {};
    std::vector<uint8_t> rowBuffer;
    ByteRows loaded;
};

// Lends out the view and row buffer that the HostImage already owns. Nothing is allocated, which
// is why releaseView has nothing to free.
int32_t FLT_CALL prepareView(FltBitmap*, FltBitmap** converted, int32_t, uint32_t*, uint8_t** rowBuffer, int32_t,
                             HostWord arg1, HostWord, HostWord*) {
    HostImage* image = reinterpret_cast<HostImage*>(arg1);
    *converted = &image->view;
    *rowBuffer = image->rowBuffer.data();
    return ResultSuccess;
}

int32_t FLT_CALL fetchRow(FltBitmap*, FltBitmap*, uint8_t* rowBuffer, int32_t rowIndex, int32_t, uint32_t,
                          HostWord arg1, HostWord, HostWord) {
    const HostImage* image = reinterpret_cast<const HostImage*>(arg1);
    // Copies a whole row without a bounds check; rowBuffer was sized to the image width, which is
    // also the length of each row.
    std::copy(image->rows[size_t(rowIndex)].begin(), image->rows[size_t(rowIndex)].end(), rowBuffer);
    return ResultSuccess;
}

int32_t FLT_CALL releaseView(FltBitmap*, FltBitmap**, uint32_t*, uint8_t**, HostWord*) { return ResultSuccess; }

int32_t FLT_CALL keepRow(HostWord userData, FltBitmap* bitmap, uint8_t* row, int32_t, int32_t, int32_t, HostWord) {
    HostImage* image = reinterpret_cast<HostImage*>(userData);
    // Copies exactly width bytes, one per 8-bit pixel, so padding after the pixels does not enter
    // the comparison.
    image->loaded.emplace_back(row, row + bitmap->width);
    return ResultSuccess;
}

TEST(WriterRoundTrip, ReadsBackWhatTheWriterWrites) {
    // Chosen around the 120-digit line: 60 pixels fill one line exactly, 61 run over by one pair,
    // 100 need a second line, 173 need three, and 1 x 1 is the smallest image.
    const struct {
        int32_t width;
        int32_t height;
    } sizes[] = {{100, 50}, {1, 1}, {60, 3}, {61, 7}, {173, 4}};
    uint32_t seed = 40;
    for (const auto& size : sizes) {
        const std::string where = std::to_string(size.width) + " x " + std::to_string(size.height);
        HostImage image;
        image.rows = randomRows(size.width, size.height, seed++);
        image.view.width = size.width;
        image.view.height = size.height;
        image.rowBuffer.resize(size_t(size.width));
        FltBitmap source = {};
        source.width = size.width;
        source.height = size.height;
        TempFile file;
        SaveCalls viewCalls;
        viewCalls.prepare = &prepareView;
        viewCalls.fetchRow = &fetchRow;
        viewCalls.release = &releaseView;
        viewCalls.arg1 = reinterpret_cast<HostWord>(&image);
        FltSaveRequest save = saveRequestFor(file.c_str(), &source, viewCalls);
        ASSERT_EQ(fltSave(&save), ResultSuccess) << where;
        // Checked before the load, so a change in the writer's layout shows here even if the
        // reader would still accept it.
        EXPECT_EQ(readFileBytes(file.path()), writerLayoutEps(size.width, size.height, image.rows)) << where;

        // Taken after the save, so the check at the end of the pass covers the load alone.
        const KernelSnapshot before;
        FltBitmap bitmap = {};
        LoadCalls rowCalls;
        rowCalls.takeRow = &keepRow;
        rowCalls.userData = reinterpret_cast<HostWord>(&image);
        rowCalls.readBufferSize = 1000;
        FltLoadRequest load = loadRequestFor(file.c_str(), &bitmap, rowCalls);
        FltFileInfo info = {};
        EXPECT_EQ(loadHexRaster(&load, &info), ResultSuccess) << where;
        // Rows count as padded to a multiple of four bytes: 61 x 7 gives 64 * 7 = 448.
        EXPECT_EQ(info.imageSize, uint32_t((size.width + 3) / 4 * 4 * size.height)) << where;
        EXPECT_EQ(image.loaded, image.rows) << where;
        // Palette and storage now belong to the test and must go before expectNothingHeld compares
        // with the snapshot.
        KernelDestroyPalette(bitmap.palette);
        KernelFreeBitmap(&bitmap);
        expectNothingHeld(before, where.c_str());
    }
}

struct LoadHost {
    FltFileInfo info{};
    std::vector<std::vector<uint8_t>> rows;
    int32_t width = 0;
};

// describeAsSaved receives no user word, so the callbacks find their host through this pointer. It
// has to be set before fltLoad, and being thread-local it serves only the thread that set it.
thread_local LoadHost* activeLoad = nullptr;

// Answers the load with the description fltInfo produced earlier, so the test also shows that the
// two entry points agree.
int32_t FLT_CALL describeAsSaved(const char*, FltFileInfo* info) {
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
    // The definition reads "/dopic {" and does not match, so the search finds the line that calls
    // dopic. Its 7 characters, line end included, are skipped to reach the first digit.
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
    request.infoCallback = &describeAsSaved;
    request.readBufferSize = 4096;
    load.width = 100;
    // Width and description must both be in place by now, since takeRow and describeAsSaved read
    // them during the call.
    activeLoad = &load;
    EXPECT_EQ(fltLoad(&request), 1);
    activeLoad = nullptr;
    KernelFreeBitmap(&bitmap);
    KernelDestroyPalette(bitmap.palette);

    // The bitmap stored its bottom row first, so the file, and the load, begin with its last row.
    std::vector<std::vector<uint8_t>> topFirst(save.storedRows.rbegin(), save.storedRows.rend());
    // storedRows is in the bitmap's bottom-first order, so it is reversed before the comparison.
    EXPECT_EQ(load.rows, topFirst);
    expectNothingHeld(before);
}

}  // namespace
