// The host's callbacks stream rows, so they refuse a row out of turn instead of giving a wrong one,
// and release leaves nothing behind.
#include <gtest/gtest.h>

#include "filter/result_codes.h"
#include "tests/host/host_run.h"
#include "tests/support/test_files.h"
#include "toolkit/host/load_callbacks.h"
#include "toolkit/host/save_callbacks.h"

namespace {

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

    EXPECT_NE(fetchGreyRow(&source, converted, rowBuffer, 1, 1, flags, arg, 0, state), ResultSuccess);
    EXPECT_NE(session.error.find("out of order"), std::string::npos) << session.error;
    ASSERT_EQ(fetchGreyRow(&source, converted, rowBuffer, 0, 1, flags, arg, 0, state), ResultSuccess);
    EXPECT_EQ(rowBuffer[0], 1);
    EXPECT_EQ(rowBuffer[1], 2);

    releaseGreyView(&source, &converted, &flags, &rowBuffer, &state);
    EXPECT_EQ(converted, nullptr);
    EXPECT_EQ(rowBuffer, nullptr);
    EXPECT_EQ(state, 0u);
    EXPECT_EQ(session.releaseCalls, 1);
    EXPECT_FALSE(session.rowBuffer);
}

TEST(HostCallbacks, RowCallbackStopsOnARowOutOfOrder) {
    TempFile output(".pgm");
    std::string error;
    std::unique_ptr<ImageWriter> writer = createImageWriter(output.path(), &error);
    ASSERT_TRUE(writer) << error;
    LoadSession session;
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

}  // namespace
