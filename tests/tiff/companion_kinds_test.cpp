// Every kind of TIFF preview the companion reads, on every target: the host gets the same description
// and the same rows everywhere, JPEG's within the spread of the platform's JPEG decoder.
#include <gtest/gtest.h>

#include "filter/result_codes.h"
#include "tests/support/kernel_checks.h"
#include "tests/tiff/companion_host.h"
#include "tests/tiff/kind_cases.h"
#include "tests/support/test_images.h"

namespace {

#ifdef _WIN32
// Loads each kind case through describeFile and hostLoad, turns the delivered rows into RGB and
// compares them with the case's expected image one colour channel at a time. The platform constant
// chosen here decides how far a channel may differ. Kernel state is captured before the first case
// and checked after the last.
constexpr bool kOnWindows = true;
#else
constexpr bool kOnWindows = false;
#endif

TEST(CompanionKinds, EachKindLoadsAsItsExpectedImage) {
    ASSERT_NE(companion().load, nullptr);
    const FailureControlsOff controlsOff;
    const KernelSnapshot before;
    for (const KindCase& c : kindCases()) {
        const KindFile file(c);
        FltFileInfo info;
        const int32_t described = describeFile(file.path(), &info);
        // Rounds a row up to whole bytes: 7 pixels at 4 bits are 28 bits, so 4 bytes are kept.
        const LoadedImage loaded = hostLoad(file.path(), (info.width * c.bitsPerPixel + 7) / 8);
        EXPECT_EQ(described, ResultSuccess) << c.tiff;
        EXPECT_EQ(loaded.result, ResultSuccess) << c.tiff;
        if (loaded.result != ResultSuccess) continue;
        EXPECT_EQ(info.bitsPerPixel, c.bitsPerPixel) << c.tiff;
        TestImage expected;
        ASSERT_TRUE(expectedKindImage(c, &expected)) << c.expected;
        EXPECT_EQ(info.width, expected.width) << c.tiff;
        EXPECT_EQ(info.height, expected.height) << c.tiff;
        ASSERT_EQ(loaded.rows.size(), size_t(expected.height)) << c.tiff;
        const TestImage delivered = deliveredAsRgb(loaded, info.width, info.bitsPerPixel);
        // Both images must hold the same number of samples before the spread between them means
        // anything.
        ASSERT_EQ(delivered.rows.size(), expected.rows.size()) << c.tiff;
        // Off Windows the allowance is zero, so there the rows must match exactly.
        const ChannelSpread allowed = kOnWindows ? c.windowsSpread : ChannelSpread{0, 0, 0};
        const ChannelSpread spread = channelSpread(delivered, expected);
        EXPECT_LE(spread.red, allowed.red) << c.tiff;
        EXPECT_LE(spread.green, allowed.green) << c.tiff;
        EXPECT_LE(spread.blue, allowed.blue) << c.tiff;
    }
    expectNothingHeld(before);
}

}  // namespace
