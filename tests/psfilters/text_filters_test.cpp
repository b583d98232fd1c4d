// ASCIIHex, ASCII85 and RunLength, alone and chained: reference encodings of Python and Ghostscript,
// damaged and hostile variants, and the input each leaves for whoever reads after it.
#include <gtest/gtest.h>

#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "psfilters/byte_input.h"
#include "tests/psfilters/chain_run.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/test_files.h"

namespace {

const ChainLink kHex = filterOf(FilterKind::AsciiHex);
const ChainLink kA85 = filterOf(FilterKind::Ascii85);
const ChainLink kRunLength = filterOf(FilterKind::RunLength);

struct ReferenceCase {
    const char* encoded;
    const char* decoded;
    std::vector<ChainLink> filters;
};

const ReferenceCase kReferenceCases[] = {
    {"plain.ahx", "plain.bin", {kHex}},
    {"plain.a85", "plain.bin", {kA85}},
    {"short.a85", "short.bin", {kA85}},
    {"plain.rl", "plain.bin", {kRunLength}},
    {"plain.rl.a85", "plain.bin", {kA85, kRunLength}},
};

// Whatever the reads' sizes, the bytes are the reference's, and the close leaves the input just after the
// end marker, so what follows is the next reader's.
TEST(TextFilters, DecodeReferenceEncodingsAndStopAtTheirEnd) {
    const KernelSnapshot before;
    for (const ReferenceCase& c : kReferenceCases) {
        const std::string encoded = fixture(c.encoded);
        const std::string decoded = fixture(c.decoded);
        for (size_t step : {size_t(1), size_t(3), size_t(61), size_t(100000)}) {
            const ChainRun run = runChain(c.filters, encoded + "\r\n%%EOF rest", decoded.size(), step);
            EXPECT_EQ(run.readResult, ResultSuccess) << c.encoded << " step " << step;
            EXPECT_TRUE(run.bytes == decoded) << c.encoded << " step " << step;
            EXPECT_EQ(run.consumed, encoded.size()) << c.encoded << " step " << step;
        }
    }
    expectNothingHeld(before);
}

struct DamageCase {
    const char* name;
    std::vector<ChainLink> filters;
    std::string input;
    size_t want;            // bytes asked for
    std::string delivered;  // bytes given before the answer
    int32_t result;
    uint32_t consumed;  // input used, settled at the close
};

const std::string kZeros(4, '\0');

const DamageCase kDamageCases[] = {
    {"hex: odd last digit counts as followed by 0", {kHex}, "4 1 4>x", 2, "A@", ResultSuccess, 6},
    {"hex: read exactly at the end leaves the rest", {kHex}, "41 42\n>rest", 2, "AB", ResultSuccess, 7},
    {"hex: a byte that is no digit", {kHex}, "4142g43>", 3, "AB", ResultReadError, 4},
    {"hex: cut, no end marker", {kHex}, "414", 3, "A@", ResultReadError, 3},
    {"hex: more asked than the data hold", {kHex}, "41>42", 2, "A", ResultReadError, 3},
    {"hex: endless blanks give nothing", {kHex}, std::string(200000, ' '), 1, "", ResultReadError, 200000},
    {"a85: read exactly at the end leaves the rest",
     {kA85},
     "87cURD]j7BEbo7~>rest",
     11,
     "Hello world",
     ResultSuccess,
     16},
    {"a85: blanks inside groups and before the end",
     {kA85},
     "87c\r\nUR D]j7B\tEbo7 ~ >",
     11,
     "Hello world",
     ResultSuccess,
     22},
    {"a85: z for four zeros", {kA85}, "z!!~>", 5, kZeros + std::string(1, '\0'), ResultSuccess, 5},
    {"a85: group past 2^32 - 1", {kA85}, "s8W-!s8W-\"~>", 8, "\xFF\xFF\xFF\xFF", ResultReadError, 9},
    {"a85: z inside a group", {kA85}, "!!z!!~>", 4, "", ResultReadError, 2},
    {"a85: lone last digit", {kA85}, "87cURD~>", 5, "Hell", ResultReadError, 8},
    {"a85: byte outside the alphabet", {kA85}, "87cURv", 5, "Hell", ResultReadError, 5},
    {"a85: tilde without its >", {kA85}, "87cUR~x", 5, "Hell", ResultReadError, 6},
    {"a85: cut inside a group gives what it holds", {kA85}, "87cURD]", 8, "Hello", ResultReadError, 7},
    {"rl: read exactly at the end leaves the rest",
     {kRunLength},
     "\x02"
     "abc\xFEz\x80rest",
     6,
     "abczzz",
     ResultSuccess,
     7},
    {"rl: cut inside a literal run",
     {kRunLength},
     "\x05"
     "ab",
     6,
     "ab",
     ResultReadError,
     3},
    {"rl: cut before a repeated byte",
     {kRunLength},
     "\x01"
     "ab\xF0",
     20,
     "ab",
     ResultReadError,
     4},
    {"rl: endless runs give what is asked",
     {kRunLength},
     std::string(100000, '\x81'),
     1000,
     std::string(1000, '\x81'),
     ResultSuccess,
     16},
    {"a85 over rl: the inner end settles the outer",
     {kA85, kRunLength},
     "!FYtY~>rest",
     2,
     std::string("a\0", 2),
     ResultSuccess,
     7},
};

TEST(TextFilters, AnswerDamagedAndHostileInput) {
    const KernelSnapshot before;
    for (const DamageCase& c : kDamageCases) {
        const ChainRun run = runChain(c.filters, c.input, c.want, 7);
        EXPECT_EQ(run.readResult, c.result) << c.name;
        EXPECT_EQ(run.bytes, c.delivered) << c.name;
        EXPECT_EQ(run.consumed, c.consumed) << c.name;
    }
    expectNothingHeld(before);
}

// GIMP makes new ASCII85 and RunLength filters over the file for every row: each chain must stop exactly
// at its own "~>", and the next row's chain starts there, also when the file is read in small pieces.
TEST(TextFilters, ChainsOneAfterAnotherOverOneFile) {
    const KernelSnapshot before;
    const std::string rows = fixture("rows.a85rl");
    const std::string plain = fixture("plain.bin");
    TempFile file(".bin");
    writeFileBytes(file.path(), rows + "grestore");
    const int32_t handle = KernelOpen(file.c_str(), kOpenBinary, kPermissionRead);
    ASSERT_GE(handle, 0);
    for (uint32_t bufferSize : {1u, 13u, 4096u}) {
        ASSERT_EQ(KernelSeek(handle, 0, 0), 0);
        ByteInput input;
        ASSERT_EQ(startFileInput(&input, handle, bufferSize), ResultSuccess);
        const ChainLink filters[] = {kA85, kRunLength};
        for (size_t row = 0; row < 5; ++row) {
            DecodeChain* chain = nullptr;
            ASSERT_EQ(openDecodeChain(&input, filters, 2, &chain), ResultSuccess);
            uint8_t bytes[61];
            uint32_t delivered = 0;
            EXPECT_EQ(readDecoded(chain, bytes, 61, &delivered), ResultSuccess) << "row " << row;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), delivered), plain.substr(row * 61, 61))
                << "row " << row << " buffer " << bufferSize;
            closeDecodeChain(chain);
        }
        std::string rest;
        for (ByteSpan span = peekInput(&input); span.size != 0; span = peekInput(&input)) {
            rest.append(reinterpret_cast<const char*>(span.data), span.size);
            consumeInput(&input, span.size);
        }
        EXPECT_EQ(rest, "\ngrestore") << "buffer " << bufferSize;
        releaseInput(&input);
    }
    KernelClose(handle);
    expectNothingHeld(before);
}

// Group 4 rows of 2^20 columns, all white (0 with BlackIs1), one bit each: every input byte gives 1 MiB
// of zeros, which ASCIIHex skips as blanks. The chain stops at its bound on what its filters hand on
// without the reader getting a byte, long before the input's end.
TEST(TextFilters, StopAChainWhoseFiltersChurnWithoutGivingAnything) {
    const KernelSnapshot before;
    FilterParams fax;
    fax.k = -1;
    fax.faxColumns = 1 << 20;
    fax.blackIs1 = true;
    const ChainRun run = runChain({filterOf(FilterKind::CcittFax, fax), kHex}, std::string(100000, '\xFF'), 1);
    EXPECT_EQ(run.readResult, ResultReadError);
    EXPECT_LT(run.consumed, 100u);
    expectNothingHeld(before);
}

TEST(TextFilters, RefuseChainsOfNoFilterOrTooMany) {
    ByteInput input;
    startMemoryInput(&input, nullptr, 0);
    DecodeChain* chain = nullptr;
    const std::vector<ChainLink> many(kMaxChainFilters + 1, kHex);
    EXPECT_EQ(openDecodeChain(&input, many.data(), 0, &chain), ResultBadFormat);
    EXPECT_EQ(openDecodeChain(&input, many.data(), kMaxChainFilters + 1, &chain), ResultBadFormat);
    EXPECT_EQ(chain, nullptr);
}

}  // namespace
