// DCTDecode over the platform's decoder: cjpeg's and Ghostscript's streams against djpeg's and
// Ghostscript's decodes, the streams refused at open, damaged variants, and the input left after the end.
#include <gtest/gtest.h>

#include <cstdlib>

#include "filter/result_codes.h"
#include "tests/psfilters/chain_run.h"
#include "tests/support/kernel_checks.h"

namespace {

// Natively libjpeg-turbo decodes as djpeg does: exactly. Ghostscript's decode of its own streams goes
// through the same library. On Windows the Imaging Component decodes, and it widens subsampled chroma
// its own way (under wine without libjpeg's smoothing: up to 26 levels apart at the sharp colour edges
// of these pictures, 1.2 on average; full-resolution and grey streams exact): there every sample may be
// up to kTolerance levels away and the samples kMeanTolerance levels on average.
#if defined(_WIN32)
constexpr int kTolerance = 32;
constexpr size_t kMeanTolerance = 2;
#else
constexpr int kTolerance = 0;
constexpr size_t kMeanTolerance = 0;
#endif

const ChainLink kDct = filterOf(FilterKind::Dct);

int largestDifference(const std::string& a, const std::string& b) {
    int largest = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        largest = std::max(largest, std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))));
    }
    return largest;
}

size_t totalDifference(const std::string& a, const std::string& b) {
    size_t total = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        total += size_t(std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))));
    return total;
}

struct ReferenceCase {
    const char* encoded;
    const char* decoded;
    std::vector<ChainLink> filters;
};

const ReferenceCase kReferenceCases[] = {
    {"dct-rgb420.jpg", "dct-rgb420.ref", {kDct}},
    {"dct-rgb444.jpg", "dct-rgb444.ref", {kDct}},
    {"dct-gray.jpg", "dct-gray.ref", {kDct}},
    {"dct-rgb-restart.jpg", "dct-rgb-restart.ref", {kDct}},
    {"dct-cmyk.jpg", "dct-cmyk.ref", {kDct}},
    {"dct-ycck.jpg", "dct-ycck.ref", {kDct}},
    {"dct-rgb420.jpg.a85", "dct-rgb420.ref", {filterOf(FilterKind::Ascii85), kDct}},
};

TEST(DctFilter, DecodesReferenceStreamsWithinTheTolerance) {
    const KernelSnapshot before;
    for (const ReferenceCase& c : kReferenceCases) {
        const std::string encoded = fixture(c.encoded);
        const std::string decoded = fixture(c.decoded);
        for (size_t step : {size_t(1), size_t(100), size_t(100000)}) {
            const ChainRun run = runChain(c.filters, encoded + "\r\n%%EOF rest", decoded.size(), step);
            ASSERT_EQ(run.openResult, ResultSuccess) << c.encoded;
            EXPECT_EQ(run.readResult, ResultSuccess) << c.encoded << " step " << step;
            ASSERT_EQ(run.bytes.size(), decoded.size()) << c.encoded << " step " << step;
            EXPECT_LE(largestDifference(run.bytes, decoded), kTolerance) << c.encoded << " step " << step;
            EXPECT_LE(totalDifference(run.bytes, decoded), kMeanTolerance * decoded.size())
                << c.encoded << " step " << step;
            EXPECT_EQ(run.consumed, encoded.size()) << c.encoded << " step " << step;
        }
    }
    expectNothingHeld(before);
}

// The frame's height, at bytes 5 and 6 of its SOF0 segment.
std::string withHeight(std::string jpeg, uint16_t height) {
    const size_t sof = jpeg.find("\xFF\xC0");
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height);
    return jpeg;
}

// Ones in a row are no Huffman code of any table (each is stuffed as FF 00).
std::string withDamage(std::string jpeg) {
    const size_t scan = jpeg.find("\xFF\xDA");
    for (size_t i = scan + 40; i < scan + 80; i += 2) {
        jpeg[i] = char(0xFF);
        jpeg[i + 1] = 0;
    }
    return jpeg;
}

struct DamageCase {
    const char* name;
    std::string input;
    int32_t result;  // at the open or at a read
    bool nativeOnly;
};

const std::vector<DamageCase>& damageCases() {
    static const std::string jpeg = fixture("dct-rgb420.jpg");
    static const std::vector<DamageCase> cases = {
        {"progressive: needs the whole image", fixture("dct-progressive.jpg"), ResultBadFormat, false},
        {"not a JPEG stream", "Hello, Hello, Hello!", ResultReadError, false},
        {"cut in its head", jpeg.substr(0, 100), ResultReadError, false},
        {"cut in its scan", jpeg.substr(0, jpeg.size() / 2), ResultReadError, false},
        {"a height far beyond its data", withHeight(jpeg, 0xFFFF), ResultReadError, false},
        // The Imaging Component decodes damaged entropy-coded data as best it can and says nothing.
        {"damaged scan data", withDamage(jpeg), ResultReadError, true},
    };
    return cases;
}

TEST(DctFilter, RefusesOrFailsOnDamagedAndHostileStreams) {
    const KernelSnapshot before;
    for (const DamageCase& c : damageCases()) {
#if defined(_WIN32)
        if (c.nativeOnly) continue;
#endif
        const ChainRun run = runChain({kDct}, c.input, 61 * 43 * 3, 61 * 3);
        const int32_t result = run.openResult != ResultSuccess ? run.openResult : run.readResult;
        EXPECT_EQ(result, c.result) << c.name;
    }
    expectNothingHeld(before);
}

TEST(DctFilter, RefusesAColorTransformOutsideItsValues) {
    FilterParams params;
    params.colorTransform = 2;
    EXPECT_EQ(runChain({filterOf(FilterKind::Dct, params)}, fixture("dct-gray.jpg"), 1).openResult, ResultBadFormat);
}

}  // namespace
