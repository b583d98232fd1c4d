// fltLoad's own description record, and what a load refused before either branch leaves alone.
#include <gtest/gtest.h>

#include <cstring>

#include "filter/entry_points.h"
#include "filter/result_codes.h"
#include "tests/support/kernel_checks.h"

namespace {

// What the callback was handed, kept for the test to check after fltLoad returns. There info
// serves only as an address, because the record it points to may be gone by then.
struct Described {
    const char* fileName = nullptr;
    FltFileInfo* info = nullptr;
};

// The callback's signature has no user argument, so its inputs and findings pass through these
// variables, which the test sets before each call.
thread_local Described described;
thread_local int32_t describedFormat = 0;
thread_local int32_t describeResult = 1;

// Fills every byte of the record it is given, as a host that describes a file in full may.
int32_t FLT_CALL describeFully(const char* fileName, FltFileInfo* info) {
    described.fileName = fileName;
    described.info = info;
    // The fill comes first, since it would otherwise wipe out the format set next.
    std::memset(info, 0x5A, sizeof *info);
    info->format = describedFormat;
    return describeResult;
}

TEST(FltLoadFrame, DescribesIntoItsOwnRecordAndLeavesTheRequestAlone) {
    struct Case {
        // A result of 0 or -1 refuses even a named format, and a result of 1 is still refused with
        // format 0 or 64.
        int32_t infoResult, format;
    };
    // Refused before either branch starts: nothing allocated, nothing opened, nothing written.
    const Case cases[] = {{0, FormatEpsRaster}, {-1, FormatEpsPreview}, {1, 0}, {1, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "info result " << c.infoResult << ", format " << c.format);
        FltBitmap bitmap;
        // Known bytes, padding included, let memcmp notice a change anywhere, so the copies are
        // made with memcpy too.
        std::memset(&bitmap, 0xC3, sizeof bitmap);
        FltLoadRequest request;
        std::memset(&request, 0xA7, sizeof request);
        request.fileName = "a name the host knows";
        request.bitmap = &bitmap;
        request.infoCallback = &describeFully;
        FltLoadRequest requestBefore;
        std::memcpy(&requestBefore, &request, sizeof request);
        FltBitmap bitmapBefore;
        std::memcpy(&bitmapBefore, &bitmap, sizeof bitmap);
        describedFormat = c.format;
        describeResult = c.infoResult;
        // Cleared so that a callback that did not run shows as a null name, not as the previous
        // case's.
        described = Described{};
        const KernelSnapshot before;
        const int32_t allocationsBefore = KernelTestAllocationCount();

        EXPECT_EQ(fltLoad(&request), ResultBadFormat);

        EXPECT_EQ(described.fileName, request.fileName) << "the host's own name pointer";
        const auto* recordStart = reinterpret_cast<const uint8_t*>(described.info);
        const auto* requestStart = reinterpret_cast<const uint8_t*>(&request);
        // Two ranges are apart when one ends at or before the other's start.
        EXPECT_TRUE(recordStart + sizeof(FltFileInfo) <= requestStart || recordStart >= requestStart + sizeof request)
            << "the record is fltLoad's own, not part of the request";
        EXPECT_EQ(std::memcmp(&request, &requestBefore, sizeof request), 0) << "request written";
        EXPECT_EQ(std::memcmp(&bitmap, &bitmapBefore, sizeof bitmap), 0) << "bitmap written";
        EXPECT_EQ(KernelTestAllocationCount(), allocationsBefore);
        expectNothingHeld(before);
    }
}

}  // namespace
