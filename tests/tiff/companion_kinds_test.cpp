// Every kind of TIFF preview the companion reads, on every target: the host gets the same rows
// everywhere a kind is read, and a clean refusal where this target has no decoder for it.
#include <gtest/gtest.h>

#include "filter/result_codes.h"
#include "tests/support/kernel_checks.h"
#include "tests/tiff/companion_host.h"
#include "tests/tiff/kind_cases.h"
#include "tests/tiff/pnm_image.h"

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
        const KindFile file(c);
        FltFileInfo info;
        const int32_t described = describeFile(file.path(), &info);
        const LoadedImage loaded = loadFile(file.path(), (info.width * c.bitsPerPixel + 7) / 8);
        if (kOnWindows && !c.readOnWindows) {
            EXPECT_EQ(described, ResultNotRecognized) << c.tiff;
            EXPECT_EQ(loaded.result, ResultBadFormat) << c.tiff;
            EXPECT_TRUE(loaded.rows.empty()) << c.tiff;
            EXPECT_FALSE(loaded.bitmapSetUp) << c.tiff;
            continue;
        }
        EXPECT_EQ(described, ResultSuccess) << c.tiff;
        EXPECT_EQ(loaded.result, ResultSuccess) << c.tiff;
        if (loaded.result != ResultSuccess) continue;
        EXPECT_EQ(info.bitsPerPixel, c.bitsPerPixel) << c.tiff;
        if (c.expected == nullptr) {  // JPEG: natively compared with libtiff's RGBA image
            EXPECT_EQ(loaded.rows.size(), 6u) << c.tiff;
            continue;
        }
        RgbImage expected;
        ASSERT_TRUE(expectedKindImage(c, &expected)) << c.expected;
        ASSERT_EQ(loaded.rows.size(), size_t(expected.height)) << c.tiff;
        EXPECT_TRUE(deliveredAsRgb(loaded, info.width, info.bitsPerPixel).rgb == expected.rgb) << c.tiff;
    }
    expectNothingHeld(before);
}

}  // namespace
