// The wide decoders count digits within spans of the row; a row longer than a span takes several.
// Small spans, starting at even and odd digit counts, must decode exactly as one pass over the row.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "psread/hex_decoder_paths.h"

#if ZP_HAVE_SSE2_PATHS
#include "psread/hex_decoder_wide_steps.h"

namespace {

// A span's worth by the scalar steps alone: what is checked here is how the spans are laid.
void decodeSpanByScalarSteps(const uint8_t* bytes, uint32_t count, uint8_t* row, uint32_t digitTarget,
                             DecodePosition* at) {
    while (at->used < count && at->digits < digitTarget) decodeScalarStep(bytes, count, row, digitTarget, at);
}

TEST(HexDecoderSpans, SmallSpansDecodeAsOnePass) {
    std::mt19937 random(14);
    std::vector<uint8_t> text(997);
    for (uint8_t& byte : text) byte = uint8_t("0123456789ABCDEFabcdef \r\n"[random() % 25]);
    for (const uint32_t spanDigits : {2u, 3u, 16u, 41u, 1000u}) {
        for (const uint64_t firstDigit : {uint64_t(0), uint64_t(1), uint64_t(7)}) {
            const uint64_t target = 1500;
            std::vector<uint8_t> expected(target / 2, 0x5A), actual(target / 2, 0x5A);
            uint64_t expectedDigits = firstDigit, actualDigits = firstDigit;
            const uint32_t expectedUsed =
                decodeHexDigitsScalar(text.data(), uint32_t(text.size()), expected.data(), &expectedDigits, target);
            const uint32_t actualUsed = decodeInSpans(text.data(), uint32_t(text.size()), actual.data(), &actualDigits,
                                                      target, decodeSpanByScalarSteps, spanDigits);
            EXPECT_EQ(actualUsed, expectedUsed) << spanDigits << " from " << firstDigit;
            EXPECT_EQ(actualDigits, expectedDigits) << spanDigits << " from " << firstDigit;
            EXPECT_EQ(actual, expected) << spanDigits << " from " << firstDigit;
        }
    }
}

}  // namespace
#endif
