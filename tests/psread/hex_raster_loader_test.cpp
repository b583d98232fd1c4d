// Loading hexadecimal images: rows, row flags, palettes, bitmap fields, results, early ends, refusals,
// and release on every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "filter/entry_points.h"
#include "filter/result_codes.h"
#include "psread/hex_raster_loader.h"
#include "tests/support/eps_fixtures.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/test_files.h"

namespace {

constexpr HostWord kRowArg = 0x5EED;
constexpr uint32_t kDefaultReadSize = 4096;

struct RowLog {
    size_t bytesPerRow = 0;
    int32_t stopAtRow = -1;  // the callback answers stopResult on this row
    int32_t stopResult = 0;
    FltBitmap* bitmap = nullptr;
    ByteRows rows;
    std::vector<int32_t> flags;
    bool argumentsRight = true;
};

int32_t FLT_CALL recordRow(HostWord userData, FltBitmap* bitmap, uint8_t* row, int32_t rowFlags, int32_t rowIndex,
                           int32_t rowCount, HostWord arg) {
    RowLog* log = reinterpret_cast<RowLog*>(userData);
    if (bitmap != log->bitmap || rowCount != 1 || arg != kRowArg || rowIndex != int32_t(log->rows.size()))
        log->argumentsRight = false;
    log->rows.emplace_back(row, row + log->bytesPerRow);
    log->flags.push_back(rowFlags);
    return rowIndex == log->stopAtRow ? log->stopResult : ResultSuccess;
}

struct LoadRun {
    int32_t result = 0;
    RowLog log;
    FltBitmap bitmap = {};
    FltFileInfo info = {};
    std::vector<uint8_t> palette;  // the entries of the palette made, if any
    bool bitmapSetUp = false;
};

struct LoadSetup {
    uint32_t readBufferSize = kDefaultReadSize;
    size_t bytesPerRow = 0;
    FltBitmap bitmap = {};
    int32_t stopAtRow = -1;
    int32_t stopResult = 0;
};

// Loads the file like a host and hands back what it saw; the bitmap storage and palette are released.
LoadRun loadFile(const std::string& path, const LoadSetup& setup) {
    LoadRun run;
    run.bitmap = setup.bitmap;
    run.log.bytesPerRow = setup.bytesPerRow;
    run.log.stopAtRow = setup.stopAtRow;
    run.log.stopResult = setup.stopResult;
    run.log.bitmap = &run.bitmap;
    FltLoadRequest request = {};
    request.fileName = path.c_str();
    request.bitmap = &run.bitmap;
    request.rowCallback = &recordRow;
    request.rowCallbackArg = kRowArg;
    request.readBufferSize = setup.readBufferSize;
    request.userData = reinterpret_cast<HostWord>(&run.log);
    run.info.format = FormatEpsRaster;
    run.result = loadHexRaster(&request, &run.info);
    if (run.bitmap.palette != setup.bitmap.palette) {
        int32_t count = 0;
        const uint8_t* entries = KernelPaletteEntries(run.bitmap.palette, &count);
        run.palette.assign(entries, entries + size_t(count) * 4);
        KernelDestroyPalette(run.bitmap.palette);
    }
    run.bitmapSetUp = run.bitmap.storage != nullptr;
    KernelFreeBitmap(&run.bitmap);
    return run;
}

LoadRun loadBytes(const std::string& bytes, const LoadSetup& setup) {
    TempFile file;
    writeFileBytes(file.path(), bytes);
    return loadFile(file.path(), setup);
}

std::vector<int32_t> expectedFlags(size_t rows) {
    std::vector<int32_t> flags(rows, 3);
    if (rows > 0) flags.front() |= 4;
    if (rows > 0) flags.back() |= 8;
    return flags;
}

std::vector<uint8_t> greyPalette(int32_t count, int32_t step) {
    std::vector<uint8_t> entries;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t grey = uint8_t(i * step);
        entries.insert(entries.end(), {grey, grey, grey, 0});
    }
    return entries;
}

struct LayoutCase {
    const char* name;
    std::string file;
    ByteRows rows;
    int32_t paletteCount;
    std::vector<uint8_t> palette;
};

TEST(HexRasterLoader, DecodesEachLayout) {
    const LayoutCase cases[] = {
        {"8-bit, nothing after the last digit decoded", imageCallEps(3, 1, 8, "00 7F\r\nFF 12 34\r\nshowpage\r\n"),
         {{0x00, 0x7F, 0xFF}}, 256, greyPalette(256, 1)},
        {"1-bit of width 9", imageCallEps(9, 2, 1, "FF80\r\n0100\r\n"), {{0xFF, 0x80}, {0x01, 0x00}}, 2,
         greyPalette(2, 255)},
        {"4-bit of width 3", imageCallEps(3, 3, 4, "0F1E\r\n2D3C\r\n4B5A\r\n"), {{0x0F, 0x1E}, {0x2D, 0x3C}, {0x4B, 0x5A}},
         16, greyPalette(16, 16)},
        {"24-bit keeps the file's component order", imageCallEps(2, 1, 8, "010203040506\r\n", "false 3 colorimage"),
         {{1, 2, 3, 4, 5, 6}}, 0, {}},
        {"32-bit", imageCallEps(1, 2, 8, "01020304\r\n05060708\r\n", "false 4 colorimage"), {{1, 2, 3, 4}, {5, 6, 7, 8}},
         0, {}},
        {"lower-case digits", imageCallEps(2, 1, 8, "abcd\r\n"), {{0xAB, 0xCD}}, 256, greyPalette(256, 1)},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const KernelSnapshot before;
        LoadSetup setup;
        setup.bytesPerRow = c.rows[0].size();
        setup.bitmap.rowOrder = kRowOrderBottomUp;
        const LoadRun run = loadBytes(c.file, setup);
        EXPECT_EQ(run.result, ResultSuccess);
        EXPECT_EQ(run.log.rows, c.rows);
        EXPECT_EQ(run.log.flags, expectedFlags(c.rows.size()));
        EXPECT_TRUE(run.log.argumentsRight);
        EXPECT_TRUE(run.bitmapSetUp);
        EXPECT_EQ(run.bitmap.paletteCount, c.paletteCount);
        EXPECT_EQ(run.palette, c.palette);
        EXPECT_EQ(run.bitmap.rowOrder, 0);
        expectNothingHeld(before, c.name);
    }
}

TEST(HexRasterLoader, RefusesOtherBitsPerPixelBeforeTouchingTheBitmap) {
    for (const int32_t bits : {2, 12, 16}) {
        const KernelSnapshot before;
        LoadSetup setup;
        setup.bitmap.paletteCount = 3;
        setup.bitmap.rowOrder = 2;
        setup.bitmap.mode = 7;
        const LoadRun run = loadBytes(imageCallEps(4, 2, bits, "0011223344556677\r\n"), setup);
        EXPECT_EQ(run.result, ResultBadFormat) << bits;
        EXPECT_EQ(std::memcmp(&run.bitmap, &setup.bitmap, sizeof run.bitmap), 0) << bits;
        EXPECT_TRUE(run.log.rows.empty()) << bits;
        expectNothingHeld(before, "bad bits per pixel");
    }
}

TEST(HexRasterLoader, SetsTheBitmapFieldsAsTheHostAsks) {
    const struct {
        uint32_t flags;
        int32_t modeIn;
        int32_t modeOut;
        bool setUp;
    } cases[] = {{0, 0, 0, true}, {0, 1, 1, true}, {0, 5, 0, true}, {kBitmapStorageReady, 5, 0, false},
                 {kBitmapStorageReady, 1, 1, false}};
    for (const auto& c : cases) {
        LoadSetup setup;
        setup.bytesPerRow = 2;
        setup.bitmap.flags = c.flags;
        setup.bitmap.mode = c.modeIn;
        setup.bitmap.rowOrder = kRowOrderBottomUp;
        const LoadRun run = loadBytes(imageCallEps(2, 1, 4, "12\r\n"), setup);
        const std::string where = "flags " + std::to_string(c.flags) + " mode " + std::to_string(c.modeIn);
        EXPECT_EQ(run.result, ResultSuccess) << where;
        EXPECT_EQ(run.bitmapSetUp, c.setUp) << where;
        EXPECT_EQ(run.bitmap.mode, c.modeOut) << where;
        EXPECT_EQ(run.bitmap.rowOrder, 0) << where;
        EXPECT_EQ(run.bitmap.paletteCount, 16) << where;
        EXPECT_EQ(run.palette, greyPalette(16, 16)) << where;
    }
}

// A direct-colour bitmap that arrives with a palette count gets black entries, at most 256 of them.
TEST(HexRasterLoader, GivesAPresetPaletteCountAtMost256Entries) {
    for (const int32_t preset : {5, 256, 300}) {
        LoadSetup setup;
        setup.bytesPerRow = 3;
        setup.bitmap.paletteCount = preset;
        const LoadRun run = loadBytes(imageCallEps(1, 1, 8, "0A0B0C\r\n", "false 3 colorimage"), setup);
        EXPECT_EQ(run.result, ResultSuccess) << preset;
        EXPECT_EQ(run.bitmap.paletteCount, preset) << preset;
        EXPECT_EQ(run.palette, std::vector<uint8_t>(size_t(std::min(preset, 256)) * 4, 0)) << preset;
    }
}

TEST(HexRasterLoader, StopsAtOnceWhenTheHostRefusesARow) {
    const KernelSnapshot before;
    LoadSetup setup;
    setup.bytesPerRow = 2;
    setup.stopAtRow = 2;
    setup.stopResult = 0;
    const LoadRun run = loadBytes(writerLayoutEps(2, 5, randomRows(2, 5, 4)), setup);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.log.rows.size(), 3u);
    expectNothingHeld(before);
}

// Digit pairs split by line ends and by the end of the read buffer decode as if they stood together.
TEST(HexRasterLoader, DecodesTheSameRowsForEveryReadBufferSize) {
    const ByteRows rows = randomRows(61, 7, 5);
    const std::string files[] = {
        writerLayoutEps(61, 7, rows),
        imageCallEps(3, 2, 8, "A\r\nB C\nD E\r\nF 0\r\n1 2 3\r\n4 5\r\n"),
    };
    const ByteRows expected[] = {rows, {{0xAB, 0xCD, 0xEF}, {0x01, 0x23, 0x45}}};
    for (size_t f = 0; f < 2; ++f) {
        for (const uint32_t size : {1u, 2u, 3u, 7u, 4096u}) {
            LoadSetup setup;
            setup.readBufferSize = size;
            setup.bytesPerRow = expected[f][0].size();
            const LoadRun run = loadBytes(files[f], setup);
            EXPECT_EQ(run.result, ResultSuccess) << "file " << f << " buffer " << size;
            EXPECT_EQ(run.log.rows, expected[f]) << "file " << f << " buffer " << size;
        }
    }
}

// A file that ends before the last row's digits: the complete rows, then a read error.
TEST(HexRasterLoader, ReportsAReadErrorWhenTheDigitsRunOut) {
    const struct {
        const char* name;
        std::string data;
        size_t rowsDelivered;
    } cases[] = {
        {"ends inside the third row", "0102\r\n0304\r\n05", 2},
        {"only blanks after the first row", "0102\r\n     \r\n   ", 1},
        {"no data at all", "", 0},
    };
    for (const auto& c : cases) {
        for (const uint32_t size : {1u, 3u, 4096u}) {
            const KernelSnapshot before;
            LoadSetup setup;
            setup.readBufferSize = size;
            setup.bytesPerRow = 2;
            const LoadRun run = loadBytes(imageCallEps(2, 3, 8, c.data), setup);
            EXPECT_EQ(run.result, ResultReadError) << c.name << ", buffer " << size;
            EXPECT_EQ(run.log.rows.size(), c.rowsDelivered) << c.name << ", buffer " << size;
            expectNothingHeld(before, c.name);
        }
    }
}

TEST(HexRasterLoader, RefusesFilesAndRequestsItCannotServe) {
    TempFile missing;
    const std::string magic = std::string("\xC5\xD0\xD3\xC6", 4) + std::string(60, '\0');
    const struct {
        const char* name;
        std::string file;  // empty: no file at all
        uint32_t readBufferSize;
        int32_t result;
        bool identifies;  // whether fltInfo runs (and allocates)
    } cases[] = {
        {"no such file", "", kDefaultReadSize, ResultOpenError, false},
        {"read buffer of no bytes", imageCallEps(2, 1, 8, "0102\r\n"), 0, ResultBadFormat, false},
        {"binary header", magic, kDefaultReadSize, ResultBadFormat, false},
        {"no image in the file", epsWithLines({"%%Creator: test", "showpage"}), kDefaultReadSize, ResultBadFormat,
         true},
        {"not PostScript", std::string(64, 'x'), kDefaultReadSize, ResultBadFormat, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.file.empty()) writeFileBytes(missing.path(), c.file);
        const KernelSnapshot before;
        const int32_t allocationsBefore = KernelTestAllocationCount();
        LoadSetup setup;
        setup.readBufferSize = c.readBufferSize;
        setup.bitmap.mode = 9;
        const LoadRun run = loadFile(missing.path(), setup);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(KernelTestAllocationCount() > allocationsBefore, c.identifies);
        EXPECT_EQ(std::memcmp(&run.bitmap, &setup.bitmap, sizeof run.bitmap), 0);
        expectNothingHeld(before, c.name);
    }
}

// A crafted width whose row buffer would wrap in 32 bits is refused, not given a short buffer.
TEST(HexRasterLoader, RefusesARowBufferBeyond32Bits) {
    const KernelSnapshot before;
    LoadSetup setup;
    setup.bitmap.flags = kBitmapStorageReady;
    const LoadRun run = loadBytes(imageCallEps(1073741820, 1, 8, "00\r\n"), setup);
    EXPECT_EQ(run.result, ResultNoMemory);
    EXPECT_TRUE(run.log.rows.empty());
    expectNothingHeld(before);
}

TEST(HexRasterLoader, ReleasesEverythingWhenAnAllocationFails) {
    const FailureControlsOff controlsOff;
    TempFile file;
    writeFileBytes(file.path(), writerLayoutEps(7, 5, randomRows(7, 5, 6)));
    LoadSetup setup;
    setup.bytesPerRow = 7;
    const int32_t start = KernelTestAllocationCount();
    ASSERT_EQ(loadFile(file.path(), setup).result, ResultSuccess);
    const int32_t allocations = KernelTestAllocationCount() - start;
    ASSERT_GT(allocations, 3);
    for (int32_t n = 1; n <= allocations; ++n) {
        const KernelSnapshot before;
        KernelTestFailAllocation(n);
        const LoadRun run = loadFile(file.path(), setup);
        KernelTestFailAllocation(0);
        EXPECT_EQ(run.result, ResultNoMemory) << "allocation " << n;
        EXPECT_TRUE(run.log.rows.empty()) << "allocation " << n;
        expectNothingHeld(before, "after a failed allocation");
    }
}

// Files in the writer's layout load back with exactly the rows written, for widths that split rows
// over several lines and widths that fill their last line exactly.
TEST(HexRasterLoader, LoadsTheWriterLayoutBack) {
    const struct {
        int32_t width;
        int32_t height;
    } sizes[] = {{100, 50}, {1, 1}, {7, 5}, {60, 2}, {61, 3}, {121, 4}, {250, 1}};
    uint32_t seed = 10;
    for (const auto& size : sizes) {
        const ByteRows rows = randomRows(size.width, size.height, seed++);
        for (const uint32_t readSize : {7u, kDefaultReadSize}) {
            const KernelSnapshot before;
            LoadSetup setup;
            setup.readBufferSize = readSize;
            setup.bytesPerRow = size_t(size.width);
            const LoadRun run = loadBytes(writerLayoutEps(size.width, size.height, rows), setup);
            const std::string where = std::to_string(size.width) + " x " + std::to_string(size.height);
            EXPECT_EQ(run.result, ResultSuccess) << where;
            EXPECT_EQ(run.info.width, size.width) << where;
            EXPECT_EQ(run.info.height, size.height) << where;
            EXPECT_EQ(run.info.bitsPerPixel, 8) << where;
            EXPECT_EQ(run.log.rows, rows) << where;
            EXPECT_EQ(run.log.flags, expectedFlags(rows.size())) << where;
            expectNothingHeld(before, where.c_str());
        }
    }
}

// The host's road: fltLoad asks for the file's description and sends format 16 here.
int32_t FLT_CALL describeAsRaster(const char*, FltFileInfo* info) {
    info->format = FormatEpsRaster;
    return ResultSuccess;
}

TEST(HexRasterLoader, LoadsThroughTheEntryPoint) {
    const ByteRows rows = randomRows(9, 4, 20);
    TempFile file;
    writeFileBytes(file.path(), writerLayoutEps(9, 4, rows));
    FltBitmap bitmap = {};
    RowLog log;
    log.bytesPerRow = 9;
    log.bitmap = &bitmap;
    FltLoadRequest request = {};
    request.fileName = file.c_str();
    request.bitmap = &bitmap;
    request.rowCallback = &recordRow;
    request.rowCallbackArg = kRowArg;
    request.infoCallback = &describeAsRaster;
    request.readBufferSize = 64;
    request.userData = reinterpret_cast<HostWord>(&log);
    EXPECT_EQ(fltLoad(&request), ResultSuccess);
    EXPECT_EQ(log.rows, rows);
    EXPECT_EQ(bitmap.width, 9);
    EXPECT_EQ(bitmap.height, 4);
    KernelDestroyPalette(bitmap.palette);
    KernelFreeBitmap(&bitmap);
}

}  // namespace
