// The host's callbacks stream rows, so they refuse a row out of turn instead of giving a wrong one,
// and release leaves nothing behind.
#include <gtest/gtest.h>

#include "filter/result_codes.h"
#include "tests/host/host_run.h"
#include "tests/support/test_files.h"
#include "toolkit/host/load_callbacks.h"
#include "toolkit/host/save_callbacks.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

// Plays the module's part in a save: prepare sets up the view and the row buffer, fetch fills the
// buffer, release ends both. The session travels through the callbacks as an integer argument, so
// it has to outlive all three calls.
TEST(HostCallbacks, FetchRefusesRowsOutOfOrderAndReleaseClearsTheSlots) {
    TempFile input(".pgm");
    writeFileBytes(input.path(), pnmBytes(2, 2, 1, {1, 2, 3, 4}));
    std::string error;
    std::unique_ptr<ImageReader> reader = openImageReader(input.path(), &error);
    ASSERT_TRUE(reader) << error;
    SaveSession session;
    session.reader = reader.get();
    FltBitmap source = sourceBitmapFor(*reader);
    FltBitmap* converted = nullptr;
    uint8_t* rowBuffer = nullptr;
    uint32_t flags = 0;
    HostWord state = 0;
    const HostWord arg = reinterpret_cast<HostWord>(&session);
    ASSERT_EQ(prepareGreyView(&source, &converted, 8, &flags, &rowBuffer, 1, arg, 0, &state), ResultSuccess);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->width, 2);
    EXPECT_EQ(converted->height, 2);

    // Row 1 is asked for while row 0 is due. The refusal must not use up a row, as the next fetch
    // still has to give 1 and 2, the first row of the file.
    EXPECT_NE(fetchGreyRow(&source, converted, rowBuffer, 1, 1, flags, arg, 0, state), ResultSuccess);
    EXPECT_NE(session.error.find("out of order"), std::string::npos) << session.error;
    ASSERT_EQ(fetchGreyRow(&source, converted, rowBuffer, 0, 1, flags, arg, 0, state), ResultSuccess);
    EXPECT_EQ(rowBuffer[0], 1);
    EXPECT_EQ(rowBuffer[1], 2);

    // Release gets the addresses of the caller's variables, so that it can reset them and leave no
    // stale pointer behind.
    releaseGreyView(&source, &converted, &flags, &rowBuffer, &state);
    EXPECT_EQ(converted, nullptr);
    EXPECT_EQ(rowBuffer, nullptr);
    EXPECT_EQ(state, 0u);
    EXPECT_EQ(session.releaseCalls, 1);
    EXPECT_FALSE(session.rowBuffer);
}

// The session starts at row 0 and is offered row 1. nextRow must stay 0, so that a refused row
// does not count as taken.
TEST(HostCallbacks, RowCallbackStopsOnARowOutOfOrder) {
    TempFile output(".pgm");
    std::unique_ptr<ImageWriter> writer = createImageWriter(OutputFormat::Pgm, std::fopen(output.c_str(), "wb"));
    ASSERT_TRUE(writer);
    LoadSession session;
    // The session only borrows the writer, which is declared first and so is destroyed after it.
    session.writer = writer.get();
    session.info.width = 2;
    session.info.height = 2;
    session.info.bitsPerPixel = 8;
    FltBitmap bitmap = {};
    uint8_t row[2] = {5, 6};
    const HostWord user = reinterpret_cast<HostWord>(&session);
    EXPECT_NE(takeLoadedRow(user, &bitmap, row, 7, 1, 1, 0), ResultSuccess);
    EXPECT_NE(session.error.find("did not arrive one by one"), std::string::npos) << session.error;
    EXPECT_EQ(session.nextRow, 0);
}

// Both cases describe the same 8-bit image, so the palette alone decides between one channel and
// three. The row {1, 0} looks the entries up in reverse: the grey palette gives 200, 9, and the
// colour palette gives entry 1, stored blue first as 255 in the red place, so 255, 0, 0, and then
// blue.
TEST(HostCallbacks, AnyKindOutputIsColourOnlyForAColourPalette) {
    struct Case {
        const char* name;
        std::vector<uint8_t> entries;  // blue, green, red, 0
        std::string expected;
    };
    const Case cases[] = {
        {"grey palette", {9, 9, 9, 0, 200, 200, 200, 0}, pnmBytes(2, 1, 1, {200, 9})},
        {"colour palette", {255, 0, 0, 0, 0, 0, 255, 0}, pnmBytes(2, 1, 3, {255, 0, 0, 0, 0, 255})},
    };
    for (const Case& c : cases) {
        TempFile output(".pnm");
        std::unique_ptr<ImageWriter> writer = createImageWriter(OutputFormat::Pnm, std::fopen(output.c_str(), "wb"));
        ASSERT_TRUE(writer);
        LoadSession session;
        session.writer = writer.get();
        session.info.width = 2;
        session.info.height = 1;
        session.info.bitsPerPixel = 8;
        FltBitmap bitmap = {};
        bitmap.paletteCount = 2;
        bitmap.palette = KernelCreatePalette(c.entries.data(), 2);
        uint8_t row[2] = {1, 0};
        EXPECT_EQ(takeLoadedRow(reinterpret_cast<HostWord>(&session), &bitmap, row, 15, 0, 1, 0), ResultSuccess)
            << c.name << ": " << session.error;
        // The writer still exists when the file is read back, so finish has to complete the output
        // first.
        EXPECT_TRUE(writer->finish()) << c.name;
        KernelDestroyPalette(bitmap.palette);
        EXPECT_EQ(readFileBytes(output.path()), c.expected) << c.name;
    }
}

}  // namespace
