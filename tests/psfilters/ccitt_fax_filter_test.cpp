// CCITTFaxDecode: libtiff's and Ghostscript's Group 3 and Group 4 encodings of one page, under every
// parameter a file names, damaged and hostile variants, and the input left after the block's end.
#include <gtest/gtest.h>

#include "filter/result_codes.h"
#include "tests/psfilters/chain_run.h"
#include "tests/support/kernel_checks.h"

namespace {

struct FaxParams {
    int32_t k;
    int32_t rows;
    bool endOfLine;
    bool encodedByteAlign;
    bool endOfBlock;
};

ChainLink faxFilter(const FaxParams& fax, int32_t columns = 1000, bool blackIs1 = true) {
    FilterParams params;
    params.k = fax.k;
    params.faxColumns = columns;
    params.faxRows = fax.rows;
    params.blackIs1 = blackIs1;
    params.endOfLine = fax.endOfLine;
    params.encodedByteAlign = fax.encodedByteAlign;
    params.endOfBlock = fax.endOfBlock;
    return filterOf(FilterKind::CcittFax, params);
}

struct ReferenceCase {
    const char* encoded;
    FaxParams params;
};

// libtiff's Group 3 puts an EOL before every row and RTC at the end; its two-dimensional form a tag bit
// after each EOL; "fill" ends each EOL on a byte boundary. Rows 0 reads to the block's end.
const ReferenceCase kReferenceCases[] = {
    {"fax-g3.tiff", {0, 60, true, false, true}},
    {"fax-g3.tiff", {0, 0, true, false, true}},
    {"fax-g3-2d.tiff", {4, 60, true, false, true}},
    {"fax-g3-2d.tiff", {1, 0, false, false, true}},
    {"fax-g3-fill.tiff", {0, 60, true, true, true}},
    {"fax-g4.tiff", {-1, 60, false, false, true}},
    {"fax-g4.tiff", {-1, 0, false, false, true}},
    {"fax-k0.gs", {0, 60, false, false, true}},
    {"fax-k0-eol-align.gs", {0, 0, true, true, true}},
    {"fax-k2.gs", {2, 60, true, false, true}},
    {"fax-k2-noeol.gs", {2, 0, false, false, true}},
    {"fax-k2-noeol.gs", {2, 60, false, false, true}},
    {"fax-g4.gs", {-1, 60, false, false, true}},
    {"fax-g4-align.gs", {-1, 0, false, true, true}},
    {"fax-g4-norows-noeob.gs", {-1, 60, false, false, false}},
};

TEST(CcittFaxFilter, DecodesLibtiffAndGhostscriptPages) {
    const KernelSnapshot before;
    const std::string page = fixture("fax.bin");
    for (const ReferenceCase& c : kReferenceCases) {
        const std::string encoded = fixture(c.encoded);
        for (size_t step : {size_t(1), size_t(125), size_t(100000)}) {
            const ChainRun run = runChain({faxFilter(c.params)}, encoded + "\r\n%%EOF rest", page.size(), step);
            EXPECT_EQ(run.readResult, ResultSuccess) << c.encoded << " rows " << c.params.rows << " step " << step;
            EXPECT_TRUE(run.bytes == page) << c.encoded << " rows " << c.params.rows << " step " << step;
            EXPECT_EQ(run.consumed, encoded.size()) << c.encoded << " rows " << c.params.rows << " step " << step;
        }
    }
    expectNothingHeld(before);
}

// Without BlackIs1, 0 is black: the same page turned over.
TEST(CcittFaxFilter, GivesBlackAsZeroUnlessBlackIs1) {
    std::string page = fixture("fax.bin");
    for (char& byte : page) byte = char(~byte);
    const ChainRun run =
        runChain({faxFilter({-1, 60, false, false, true}, 1000, false)}, fixture("fax-g4.gs"), page.size());
    EXPECT_EQ(run.readResult, ResultSuccess);
    EXPECT_TRUE(run.bytes == page);
}

std::string repeated(const std::string& text, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

const FaxParams kG4 = {-1, 0, false, false, true};
const FaxParams kG3 = {0, 0, false, false, true};

struct DamageCase {
    const char* name;
    ChainLink filter;
    std::string input;
    size_t want;
    int32_t result;
    size_t rowsGiven;  // whole rows of the page before the answer
};

const std::vector<DamageCase>& damageCases() {
    static const std::string g4 = fixture("fax-g4.gs");
    static const std::string g3 = fixture("fax-k0.gs");
    static std::string damaged = g4;
    damaged[damaged.size() / 2] = char(0x00);  // twelve zeros and more inside a row: no code
    damaged[damaged.size() / 2 + 1] = char(0x00);
    static const std::vector<DamageCase> cases = {
        {"g4 cut inside a row", faxFilter(kG4), g4.substr(0, g4.size() / 2), 125 * 60, ResultReadError, 0},
        {"g3 cut inside a row", faxFilter(kG3), g3.substr(0, g3.size() / 3), 125 * 60, ResultReadError, 0},
        {"g4 damaged inside a row", faxFilter(kG4), damaged, 125 * 60, ResultReadError, 0},
        {"g4 read with more columns than coded", faxFilter(kG4, 1001), g4, 126 * 60, ResultReadError, 0},
        {"g3 read with fewer columns than coded", faxFilter(kG3, 999), g3, 125 * 60, ResultReadError, 0},
        {"more rows asked than the block has", faxFilter(kG4), g4, 125 * 61, ResultReadError, 60},
        // A white row of 8 is the 5 bits 10011, so five bytes hold eight rows.
        {"endless white rows give what is asked", faxFilter(kG3, 8), repeated("\x9C\xE7\x39\xCE\x73", 20000), 1000,
         ResultSuccess, 0},
        {"endless zeros are fill to the data's end", faxFilter(kG3), std::string(100000, '\0'), 1, ResultReadError, 0},
        {"a huge width is refused", faxFilter(kG4, 1 << 21), g4, 1, ResultBadFormat, 0},
        {"no width is refused", faxFilter(kG4, 0), g4, 1, ResultBadFormat, 0},
        {"rows below zero are refused", faxFilter({-1, -1, false, false, true}), g4, 1, ResultBadFormat, 0},
    };
    return cases;
}

TEST(CcittFaxFilter, AnswersDamagedAndHostileInput) {
    const KernelSnapshot before;
    const std::string page = fixture("fax.bin");
    for (const DamageCase& c : damageCases()) {
        const ChainRun run = runChain({c.filter}, c.input, c.want, 125);
        const int32_t result = run.openResult != ResultSuccess ? run.openResult : run.readResult;
        EXPECT_EQ(result, c.result) << c.name;
        if (c.rowsGiven != 0) {
            EXPECT_TRUE(run.bytes == page.substr(0, 125 * c.rowsGiven)) << c.name;
        }
    }
    expectNothingHeld(before);
}

}  // namespace
