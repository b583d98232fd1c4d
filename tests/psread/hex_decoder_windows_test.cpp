// The wide decoders count digits within windows of the row; a row longer than a window takes several.
// Small windows, starting at even and odd digit counts, must decode exactly as one pass over the row.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "psread/hex_decoder_paths.h"

#if ZP_HAVE_SSE2_PATHS
#include "psread/hex_decoder_sixteen.h"

namespace {

// A window's worth by the scalar steps alone: what is checked here is how the windows are laid.
void decodeWindowByScalarSteps(const uint8_t* bytes, uint32_t count, uint8_t* row, uint32_t digitTarget,
                               DecodePosition* at) {
    while (at->used < count && at->digits < digitTarget) decodeScalarStep(bytes, count, row, digitTarget, at);
}

TEST(HexDecoderWindows, SmallWindowsDecodeAsOnePass) {
    std::mt19937 random(14);
    std::vector<uint8_t> text(997);
    for (uint8_t& byte : text) byte = uint8_t("0123456789ABCDEFabcdef \r\n"[random() % 25]);
    for (const uint32_t windowDigits : {2u, 3u, 16u, 41u, 1000u}) {
        for (const uint64_t firstDigit : {uint64_t(0), uint64_t(1), uint64_t(7)}) {
            const uint64_t target = 1500;
            std::vector<uint8_t> expected(target / 2, 0x5A), actual(target / 2, 0x5A);
            uint64_t expectedDigits = firstDigit, actualDigits = firstDigit;
            const uint32_t expectedUsed =
                decodeHexDigitsScalar(text.data(), uint32_t(text.size()), expected.data(), &expectedDigits, target);
            const uint32_t actualUsed = decodeInWindows(text.data(), uint32_t(text.size()), actual.data(), &actualDigits,
                                                        target, decodeWindowByScalarSteps, windowDigits);
            EXPECT_EQ(actualUsed, expectedUsed) << windowDigits << " from " << firstDigit;
            EXPECT_EQ(actualDigits, expectedDigits) << windowDigits << " from " << firstDigit;
            EXPECT_EQ(actual, expected) << windowDigits << " from " << firstDigit;
        }
    }
}

}  // namespace
#endif
