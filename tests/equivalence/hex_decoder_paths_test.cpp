// Every path of the row decoder against a plain byte-by-byte decoder written here from the byte rules:
// random texts of clean digits, skipped bytes and any other bytes, every split into stretches, odd
// alignments and lengths, and rows that end anywhere in a stretch.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "psread/hex_decoder_paths.h"

namespace {

uint8_t referenceValue(uint8_t byte) {
    if (byte >= 'a' && byte <= 'f') return uint8_t(byte - 0x57);
    return uint8_t(byte >= 0x41 ? byte - 0x37 : byte - 0x30);
}

uint32_t referenceDecode(const uint8_t* bytes, uint32_t count, uint8_t* row, uint64_t* digitCount,
                         uint64_t digitTarget) {
    uint32_t used = 0;
    while (used < count && *digitCount < digitTarget) {
        const uint8_t byte = bytes[used++];
        if (byte == ' ' || byte == '\r' || byte == '\n') continue;
        const uint64_t d = (*digitCount)++;
        if (d % 2 == 0) {
            row[d / 2] = uint8_t(referenceValue(byte) << 4);
        } else {
            row[d / 2] = uint8_t(row[d / 2] | referenceValue(byte));
        }
    }
    return used;
}

// Mostly clean digits with the line ends our writer makes, sprinkled with the bytes that break a run.
std::vector<uint8_t> randomText(std::mt19937& random, size_t size, int noisePercent) {
    static const char kClean[] = "0123456789ABCDEFabcdef";
    static const uint8_t kSpecial[] = {' ', '\r', '\n', '\t', 'G', 'g', '@', '`', '/', ':', 0x00, 0x80, 0xFF};
    std::vector<uint8_t> text(size);
    for (size_t i = 0; i < size; ++i) {
        const int dice = int(random() % 100);
        if (dice < noisePercent / 2) {
            text[i] = kSpecial[random() % sizeof kSpecial];
        } else if (dice < noisePercent) {
            text[i] = uint8_t(random());
        } else if (i % 122 >= 120) {
            text[i] = i % 122 == 120 ? '\r' : '\n';
        } else {
            text[i] = uint8_t(kClean[random() % 22]);
        }
    }
    return text;
}

struct Decoded {
    std::vector<uint8_t> row;
    std::vector<uint64_t> steps;  // bytes used and digit count after every call
};

using DecodeFunction = uint32_t (*)(const uint8_t*, uint32_t, uint8_t*, uint64_t*, uint64_t);

// Rows of bytesPerRow decoded one after another out of the text served in stretches of stretch bytes,
// as the loader serves its read buffer.
Decoded decodeRows(DecodeFunction decode, const uint8_t* text, size_t size, uint32_t stretch, uint64_t bytesPerRow) {
    Decoded out;
    out.row.assign(bytesPerRow + 64, 0xEE);
    size_t offset = 0;
    while (offset < size) {
        uint64_t digits = 0;
        while (digits < bytesPerRow * 2 && offset < size) {
            const size_t stretchEnd = std::min(size, (offset / stretch + 1) * stretch);
            offset += decode(text + offset, uint32_t(stretchEnd - offset), out.row.data(), &digits, bytesPerRow * 2);
            out.steps.push_back(offset);
            out.steps.push_back(digits);
        }
        out.steps.insert(out.steps.end(), out.row.begin(), out.row.end());
    }
    return out;
}

const VectorPath kPaths[] = {VectorPath::Scalar, VectorPath::Sse2, VectorPath::Avx2};

uint32_t decodeScalar(const uint8_t* b, uint32_t c, uint8_t* r, uint64_t* d, uint64_t t) {
    return decodeHexDigitsWith(VectorPath::Scalar, b, c, r, d, t);
}
uint32_t decodeSse2(const uint8_t* b, uint32_t c, uint8_t* r, uint64_t* d, uint64_t t) {
    return decodeHexDigitsWith(VectorPath::Sse2, b, c, r, d, t);
}
uint32_t decodeAvx2(const uint8_t* b, uint32_t c, uint8_t* r, uint64_t* d, uint64_t t) {
    return decodeHexDigitsWith(VectorPath::Avx2, b, c, r, d, t);
}
const DecodeFunction kDecoders[] = {decodeScalar, decodeSse2, decodeAvx2};

// The tests below skip a path the processor lacks; SSE2 at least must be there on every x86 build, so
// that its path is really tested, under wine too.
TEST(HexDecoderPaths, TheSse2PathRunsOnEveryX86Build) {
#if ZP_HAVE_SSE2_PATHS && !defined(ZP_PLAIN_PATHS_ONLY)
    EXPECT_TRUE(vectorPathRuns(VectorPath::Sse2));
    EXPECT_NE(widestVectorPath(), VectorPath::Scalar);
#else
    GTEST_SKIP() << "no x86 vector paths run in this build";
#endif
}

TEST(HexDecoderPaths, EveryPathMatchesTheByteRulesOnRandomTexts) {
    std::mt19937 random(5);
    const int kNoise[] = {0, 1, 5, 30, 100};
    const uint64_t kRowBytes[] = {1, 3, 7, 8, 15, 16, 17, 60, 61, 100, 257};
    for (int trial = 0; trial < 60; ++trial) {
        const int noise = kNoise[trial % 5];
        const size_t size = 200 + random() % 3000;
        // One spare byte in front, so that the text starts at an odd address.
        std::vector<uint8_t> storage = randomText(random, size + 1, noise);
        const uint8_t* text = storage.data() + (trial % 3 == 0 ? 1 : 0);
        const size_t textSize = size;
        const uint64_t bytesPerRow = kRowBytes[trial % 11];
        const uint32_t stretch = trial % 4 == 0 ? 1 + random() % 40 : 64 + random() % 4000;
        const Decoded expected = decodeRows(referenceDecode, text, textSize, stretch, bytesPerRow);
        for (int p = 0; p < 3; ++p) {
            if (!vectorPathRuns(kPaths[p])) continue;
            const Decoded got = decodeRows(kDecoders[p], text, textSize, stretch, bytesPerRow);
            ASSERT_EQ(got.steps, expected.steps) << "path " << p << ", trial " << trial << ", noise " << noise
                                                 << ", row bytes " << bytesPerRow << ", stretch " << stretch;
        }
    }
}

// Writer-style text, one clean row of 45 bytes with a line end at every possible place and split at
// every place, so that each wide step meets the break at each of its lanes.
TEST(HexDecoderPaths, EveryBreakAndSplitPosition) {
    const std::string digits =
        "00112233445566778899AABBCCDDEEFFaabbccddeeff0123456789abcdefABCDEF9876543210fedcbaFEDCBA0f1e2d3c";
    const char* kBreaks[] = {"\r\n", " ", "\n", "\t", "\x80"};
    for (const char* lineBreak : kBreaks) {
        for (size_t at = 0; at <= digits.size(); ++at) {
            const std::string text = digits.substr(0, at) + lineBreak + digits.substr(at) + "  77";
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
            for (uint32_t stretch = 1; stretch <= text.size(); stretch += (stretch < 40 ? 1 : 13)) {
                const Decoded expected = decodeRows(referenceDecode, bytes, text.size(), stretch, 45);
                for (int p = 0; p < 3; ++p) {
                    if (!vectorPathRuns(kPaths[p])) continue;
                    ASSERT_EQ(decodeRows(kDecoders[p], bytes, text.size(), stretch, 45).steps, expected.steps)
                        << "path " << p << ", break " << int(lineBreak[0]) << " at " << at << ", stretch " << stretch;
                }
            }
        }
    }
}

}  // namespace
