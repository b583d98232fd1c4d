// Every kind of TIFF preview the companion reads, on every target: the host gets the same rows
// everywhere a kind is read, and a clean refusal where this target has no decoder for it.
#include <gtest/gtest.h>

#include "filter/result_codes.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/test_images.h"
#include "tests/tiff/companion_host.h"
#include "tests/tiff/kind_cases.h"

namespace {

#ifdef _WIN32
constexpr bool kOnWindows = true;
#else
constexpr bool kOnWindows = false;
#endif

TEST(CompanionKinds, EachKindLoadsAsItsExpectedImageOrIsRefusedCleanly) {
    ASSERT_NE(companion().load, nullptr);
    const FailureControlsOff controlsOff;
    const KernelSnapshot before;
    for (const KindCase& c : kindCases()) {
        const std::string path = kindFixture(c.tiff);
        FltFileInfo info;
        const LoadedImage loaded = hostLoad(path, (9 * c.bitsPerPixel + 7) / 8);
        if (kOnWindows && !c.readOnWindows) {
            EXPECT_EQ(describeFile(path, &info), ResultNotRecognized) << c.tiff;
            EXPECT_EQ(loaded.result, ResultBadFormat) << c.tiff;
            EXPECT_TRUE(loaded.rows.empty()) << c.tiff;
            EXPECT_FALSE(loaded.bitmapSetUp) << c.tiff;
            continue;
        }
        EXPECT_EQ(describeFile(path, &info), ResultSuccess) << c.tiff;
        EXPECT_EQ(loaded.result, ResultSuccess) << c.tiff;
        if (loaded.result != ResultSuccess) continue;
        EXPECT_EQ(info.bitsPerPixel, c.bitsPerPixel) << c.tiff;
        ASSERT_EQ(loaded.rows.size(), 6u) << c.tiff;
        if (c.expected == nullptr) continue;  // JPEG: natively compared with libtiff's RGBA image
        TestImage expected;
        ASSERT_TRUE(readPnmAsRgb(kindFixture(c.expected), &expected)) << c.expected;
        EXPECT_EQ(deliveredAsRgb(loaded, info.width, info.bitsPerPixel).rows, expected.rows) << c.tiff;
    }
    expectNothingHeld(before);
}

}  // namespace
