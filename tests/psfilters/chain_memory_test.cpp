// Every block a chain takes comes from the kernel: with any one of them refused, the chain answers
// ResultNoMemory (at its open or at a read) and leaves nothing held.
#include <gtest/gtest.h>

#include "filter/result_codes.h"
#include "tests/psfilters/chain_run.h"
#include "tests/support/kernel_checks.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

// At one byte a sample a row is 61 * 3 = 183 bytes, so the 4941 bytes its case asks for are 27
// rows.
FilterParams pngPredictor() {
    FilterParams params;
    params.predictor = 15;
    params.colors = 3;
    params.columns = 61;
    return params;
}

// A row of 1000 columns is 125 bytes, so the 7500 bytes asked for are 60 rows.
FilterParams group4() {
    FilterParams params;
    params.k = -1;
    params.faxColumns = 1000;
    params.blackIs1 = true;
    return params;
}

struct MemoryCase {
    const char* encoded;
    std::vector<ChainLink> filters;
    // Must not exceed what the fixture decodes to, or the unhindered run below would already fail.
    size_t want;
};

const MemoryCase kMemoryCases[] = {
    {"plain.ahx", {filterOf(FilterKind::AsciiHex)}, 5063},
    {"plain.rl.a85", {filterOf(FilterKind::Ascii85), filterOf(FilterKind::RunLength)}, 5063},
    {"plain.zlib.a85", {filterOf(FilterKind::Ascii85), filterOf(FilterKind::Flate)}, 5063},
    {"pred-rgb8.png", {filterOf(FilterKind::Flate, pngPredictor())}, 4941},
    {"rgb.tifflzw", {filterOf(FilterKind::Lzw)}, 15189},
    {"dct-rgb444.jpg", {filterOf(FilterKind::Dct)}, 7869},
    {"fax-g4.gs", {filterOf(FilterKind::CcittFax, group4())}, 7500},
};

TEST(ChainMemory, AnswersNoMemoryForEveryRefusedBlock) {
    const FailureControlsOff off;
    for (const MemoryCase& c : kMemoryCases) {
        const std::string encoded = fixture(c.encoded);
        // The counter keeps running, so the blocks of one undisturbed run are the difference
        // around it. That run also shows that the case works before anything is refused.
        const int32_t before = KernelTestAllocationCount();
        ASSERT_EQ(runChain(c.filters, encoded, c.want).readResult, ResultSuccess) << c.encoded;
        const int32_t allocations = KernelTestAllocationCount() - before;
        EXPECT_GT(allocations, 0) << c.encoded;
        // Counts from 1, because 0 is the value that switches the refusal off again.
        for (int32_t n = 1; n <= allocations; ++n) {
            const KernelSnapshot snapshot;
            KernelTestFailAllocation(n);
            const ChainRun run = runChain(c.filters, encoded, c.want);
            KernelTestFailAllocation(0);
            // If the open fails no read is made, so the answer must then come from openResult.
            const int32_t result = run.openResult != ResultSuccess ? run.openResult : run.readResult;
            EXPECT_EQ(result, ResultNoMemory) << c.encoded << " allocation " << n;
            expectNothingHeld(snapshot, c.encoded);
        }
    }
}

}  // namespace
