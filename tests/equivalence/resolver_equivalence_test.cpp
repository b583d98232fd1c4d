// Identification reading ahead in blocks against the same identification with every read cut to one
// byte: the same result, the same record and the same file position afterwards, on PostScript-like and
// random files, also when reads fail part-way through a file. The resolver keeps its read-ahead from
// one statement to the next and gives it back once before it returns, so the position after each
// statement is not observed; the position it leaves is, and it must be where byte-by-byte reading
// would have left it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "psread/file_identification.h"
#include "tests/equivalence/limited_reads.h"
#include "tests/support/eps_files.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/opened_files.h"

namespace {

void expectSameRecord(const FltFileInfo& got, const FltFileInfo& expected, const std::string& where) {
    EXPECT_EQ(got.format, expected.format) << where;
    EXPECT_EQ(got.width, expected.width) << where;
    EXPECT_EQ(got.height, expected.height) << where;
    EXPECT_EQ(got.bitsPerPixel, expected.bitsPerPixel) << where;
    EXPECT_EQ(got.imageSize, expected.imageSize) << where;
    EXPECT_EQ(std::memcmp(got.compression, expected.compression, sizeof got.compression), 0) << where;
}

void expectSameIdentification(const std::string& bytes, int64_t failFrom, const std::string& name,
                              bool failsWhole = false) {
    const std::string where =
        name + ", reads failing from " + std::to_string(failFrom) + (failsWhole ? ", a read across failing whole" : "");
    ReadControls& controls = LimitedReads::controls();
    controls.failFrom = failFrom;
    controls.failsWhole = failsWhole;
    controls.oneByteAtATime = true;
    controls.wholeCount = kHeaderProbeSize;
    const Identified expected = identifyBytes(bytes);
    controls.oneByteAtATime = false;
    const KernelSnapshot before;
    const Identified got = identifyBytes(bytes);
    controls.failFrom = -1;
    controls.failsWhole = false;
    ASSERT_EQ(got.result, expected.result) << where;
    ASSERT_EQ(got.position, expected.position) << where;
    expectSameRecord(got.info, expected.info, where);
    EXPECT_EQ(KernelTestLiveBlocks(), before.blocks) << where;
    EXPECT_EQ(KernelTestOpenHandles(), before.handles) << where;
}

// Statements as drawing programs and our writer make them, and the forms the resolver treats apart:
// image calls direct and through procedures, abbreviations, chains of names, comments, hex lines.
std::string postScriptLine(std::mt19937& random) {
    static const char* const kLines[] = {
        "/w 100 def", "/h 50 def", "/b 8 def", "/w /x /y bd", "/bd {bind def} bind def", "/ld {load def} bind def",
        "/s /show bd", "/m {moveto} bd", "/p {w h b [w 0 0 h neg 0 h] {x} image} bind def", "/q 7 8 image def",
        "w h b [w 0 0 h neg 0 h] {currentfile picstr readhexstring pop} image", "p", "q",
        "100 50 8 [100 0 0 -50 0 50] {x} false 3 colorimage", "gsave 10 20 1 [1 0 0 1 0 0] {x} image grestore",
        "0 50 8 [100 0 0 -50 0 50] {x} image", "%%BoundingBox: 0 0 612 792", "% 100 50 8 [] {} image",
        "10 20 m 30 40 l s", "(a string \\(with/slash\\)) show", "/dopic {", "gsave", "width height 8",
        "[width 0 0 height neg 0 height]", "} def", "00FF7A8B9C", "/a 1 def /b 2 def", "/a a def", "a b 8 {x} image",
        "showpage", "/a {", " /b 2 def", "}", "\t1 index 0 rlineto", "/mydef 5 def", "/x 5 bd",
        // Names that begin at the sixteen-byte edges of a line, where the reader's pieces meet.
        "10 20 30 40 50 p", "10 20 30 40 500 q",
        // Empty entries and the empty name.
        "/def", "/xdef", "/ {w h b [w 0 0 h neg 0 h] {x} image} def"};
    const uint32_t dice = random() % 100;
    if (dice < 2) return std::string(4990 + random() % 20, 'n');
    if (dice < 6) return std::string(20 + random() % 3000, "0123456789ABCDEF "[random() % 17]);
    // A text made empty by a zero byte: the search goes on with the word in hand.
    if (dice < 9) return std::string("\0 p x", 1 + random() % 5);
    return kLines[random() % (sizeof kLines / sizeof kLines[0])];
}

std::string postScriptFile(std::mt19937& random) {
    std::string file = "%!PS-Adobe-3.0 EPSF-3.0\r\n";
    const size_t lines = random() % 200;
    for (size_t i = 0; i < lines; ++i) {
        file += postScriptLine(random);
        const uint32_t end = random() % 50;
        file += end == 0 ? "\n" : end == 1 ? " " : end == 2 ? "\r" : "\r\n";
    }
    return file;
}

// Any bytes after the signature, mostly those the rules treat apart.
std::string randomFile(std::mt19937& random) {
    static const char kBytes[] = "/{} \t\r\n\r\nadefbimgcol0123456789%[]x";
    std::string file = "%!PS";
    const size_t count = random() % 3000;
    for (size_t i = 0; i < count; ++i) {
        file += random() % 20 == 0 ? char(random() % 256) : kBytes[random() % (sizeof kBytes - 1)];
    }
    return file;
}

TEST(ResolverEquivalence, SameAsReadingByteByByte) {
    {
        const LimitedReads reads;
        std::mt19937 random(97);
        for (int trial = 0; trial < 1500; ++trial) {
            const std::string bytes = trial % 3 == 2 ? randomFile(random) : postScriptFile(random);
            // One file in four fails its reads from a random position on, half of them failing a read
            // across it as a whole.
            const int64_t failFrom = trial % 4 == 3 ? int64_t(random() % (bytes.size() + 1)) : -1;
            expectSameIdentification(bytes, failFrom, "file " + std::to_string(trial), trial % 8 == 7);
            if (HasFatalFailure()) break;
        }
    }
    EXPECT_EQ(KernelTestHooksAreDefault(), 1);
}

// Files long enough for the largest blocks, with the image call far in and the samples behind it.
TEST(ResolverEquivalence, SameOnLongFiles) {
    const LimitedReads reads;
    std::string prologue;
    for (int i = 0; i < 3000; ++i)
        prologue += "/x" + std::to_string(i) + " 12 def 10 20 moveto 30 40 lineto stroke\r\n";
    const std::string call = imageCallEps(7, 5, 8, "00 7F\r\nFF\r\n");
    const std::string body = call.substr(call.find("\r\n") + 2);
    expectSameIdentification(epsWithLines({}) + prologue + body, -1, "image call after 150 KB");
    expectSameIdentification(epsWithLines({}) + prologue, -1, "no image call");
    expectSameIdentification(epsWithLines({}) + prologue + body, 70000, "reads failing inside the prologue");
    expectSameIdentification(epsWithLines({}) + prologue + body, 70000, "reads failing inside the prologue", true);
}

}  // namespace
