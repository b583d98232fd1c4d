// Identification of PostScript text files: definitions, the image search, operands, the record, the
// position left for the loader, and release on every path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filter/entry_points.h"
#include "filter/result_codes.h"
#include "tests/support/eps_files.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/opened_files.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace {

// A valid call that many cases put last, to show whether the search got that far. After "/a a def"
// and "a", for instance, a result of 0 says that the self-reference ended the whole
// identification, since going on to this line would have given 100 x 50.
const std::string kCall100x50 = "100 50 8 [100 0 0 -50 0 50] {currentfile picstr readhexstring pop} image";
const std::string kPlainCall100x50 = "100 50 8 [100 0 0 -50 0 50] {x} image";
// Differs from the other calls in width, height and depth, so the expected numbers tell which
// statement was used. Where an earlier statement must be passed over, the case expects 10, 20, 1
// and 80 bytes from this one.
const std::string kCall10x20 = "10 20 1 [10 0 0 -20 0 20] {x} image";
// Defines a procedure without calling it. The cases built on it add a second procedure that names
// d, and so test what remains of that second body when it is expanded: {d} leads on to this image,
// while {d zz} does not.
const std::string kProcedure100x50 = "/d {100 50 8 [100 0 0 -50 0 50] {x} image} def";

// One input file with the complete outcome expected of it. The geometry is compared on failure
// too, so a failing case also fixes how far the resolver got.
struct ResolverCase {
    const char* name;
    std::string file;
    int32_t result;
    // Width, height and depth hold kUnset where the resolver must leave the field alone. They are
    // filled one after another as operands resolve, so a failure can leave the earlier ones set:
    // "zero bits" ends with result 0 but keeps width 100 and height 50, with only the depth unset.
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    uint32_t imageSize;  // checked when the result is 1
};

// Puts the header in front and CR LF behind every line. With an empty list it gives the header
// line alone, to which cases append a statement that must stay without a line end.
std::string lines(const std::vector<std::string>& body) { return epsWithLines(body); }
std::string repeated(char c, size_t count) { return std::string(count, c); }

// Makes distinct names, /f0, /f1 and so on, which no case looks up; they only use up definition
// slots. With 499 of them a following /w is the 500th definition and is kept, with 500 it is the
// 501st and is dropped.
std::vector<std::string> fillerDefinitions(int count) {
    std::vector<std::string> definitions;
    for (int i = 0; i < count; ++i) definitions.push_back("/f" + std::to_string(i) + " 1 def");
    return definitions;
}

// Keeps first in front, which matters to the slot cases: the fillers must be read before the
// definition whose place in the table is being tested.
std::vector<std::string> withLines(std::vector<std::string> first, const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// The expected image sizes follow one rule: a row's bits are rounded up to a multiple of 32, and
// the resulting bytes are multiplied by the height. At 100 pixels of 4 bits, 400 bits round up to
// 416, or 52 bytes, and 50 rows make 2600. At 100 pixels of 1 bit, 100 bits round up to 128, or 16
// bytes, and 50 rows make 800. A new case needs its size worked out the same way, even where the
// padding happens to be zero, as with 100 bytes a row.
std::vector<ResolverCase> resolverCases() {
    // At 120 characters this name is too long both as a word to search for and as an operand. The
    // two outcomes differ: an overlong word is passed over and the next image call is used,
    // whereas an overlong operand fails the identification.
    const std::string longName = repeated('n', 120);
    // Some expected values come from byte and 32-bit arithmetic. The count byte 0xE9 is 233, less
    // 48 for '0' gives 185 components, and 8 bits each make 1480. A width of 600000000 at 8 bits
    // is 4800000000 bits, which wraps to 505032704 and gives 63129088 bytes. An image of 100000 by
    // 100000 bytes wraps to 1410065408. Texts with a zero byte inside are built with an explicit
    // length, because a plain literal would be cut at that byte: "abc\0 x image" must count 12
    // characters, and a changed text needs its count changed too.
    return {
        {"writer layout", writerLayoutEps(100, 50, randomRows(100, 50, 1)), 1, 100, 50, 8, 5000},
        {"direct call", lines({kCall100x50}), 1, 100, 50, 8, 5000},
        {"colour, three components", lines({"100 50 8 [100 0 0 -50 0 50] {x} false 3 colorimage"}), 1, 100, 50, 24,
         15000},
        {"colour, four components", lines({"100 50 8 [100 0 0 -50 0 50] {x} false 4 colorimage"}), 1, 100, 50, 32,
         20000},
        {"4-bit colour keeps its sample size", lines({"100 50 4 [100 0 0 -50 0 50] {x} false 3 colorimage"}), 1, 100,
         50, 4, 2600},
        {"gsave in front", lines({"gsave 100 50 1 [100 0 0 -50 0 50] {x} image grestore"}), 1, 100, 50, 1, 800},
        {"only one gsave counted", lines({"gsave gsave 100 50 8 [100 0 0 -50 0 50] {x} image"}), 0, kUnset, kUnset,
         kUnset, 0},
        {"chain of names", lines({"/w 100 def", "/h w def", "/b 8 def", "w h b [w 0 0 h neg 0 h] {x} image"}), 1, 100,
         100, 8, 10000},
        {"first definition wins", lines({"/w 100 def", "/w 200 def", "w 50 8 [w 0 0 -50 0 50] {x} image"}), 1, 100, 50,
         8, 5000},
        {"zero width from the matrix", lines({"0 50 8 [100 0 0 -50 0 50] {x} image"}), 1, 100, 50, 8, 5000},
        {"zero height from the matrix", lines({"100 0 8 [100 0 0 -50 0 50] {x} image"}), 1, 100, 50, 8, 5000},
        {"zero bits", lines({"100 50 0 [100 0 0 -50 0 50] {x} image"}), 0, 100, 50, kUnset, 0},
        {"bracketed operands", lines({"[100] [50] [8] [100 0 0 -50 0 50] {x} image"}), 1, 100, 50, 8, 5000},
        {"negative width is a name", lines({"-100 50 8 [100 0 0 -50 0 50] {x} image"}), 0, kUnset, kUnset, kUnset, 0},
        {"procedure with bind", lines({"/p {100 50 8 [100 0 0 -50 0 50] {x} image} bind def", "p"}), 1, 100, 50, 8,
         5000},
        {"image as a body's third word", lines({"/q 7 8 image def", "100 50 8 [1 0 0 1 0 0] {x} q"}), 0, 8, kUnset,
         kUnset, 0},
        {"abbreviation does not define",
         lines({"/bd {bind def} bind def", "/w 100 bd", "w 50 8 [1 0 0 1 0 0] {x} image"}), 0, kUnset, kUnset, kUnset,
         0},
        {"abbreviation end word closes", lines({"/bd {bind def} bind def", "/s /show bd", kCall100x50}), 1, 100, 50, 8,
         5000},
        {"no abbreviation without two more characters", lines({"/bd {bind def} def", "/s /show bd", kCall100x50}), 0,
         kUnset, kUnset, kUnset, 0},
        {"end word of 11 characters", lines({"/mnopqrstuvw {load def} bind def", "/s /show mnopqrstuvw", kCall100x50}),
         1, 100, 50, 8, 5000},
        {"no end word of 12 characters",
         lines({"/mnopqrstuvwx {load def} bind def", "/s /show mnopqrstuvwx", kCall100x50}), 0, kUnset, kUnset, kUnset,
         0},
        {"second definition on a line is searched", lines({"/a 100 def /b 2 def", "a b 8 [1 0 0 1 0 0] {x} image"}), 0,
         100, kUnset, kUnset, 0},
        // The rules see a statement's text up to its first zero byte, wherever the statement goes on.
        {"a zero byte ends the text searched",
         lines({std::string("abc\0 x image", 12), "10 20 1 [10 0 0 -20 0 20] {x} image"}), 1, 10, 20, 1, 80},
        {"a zero byte ends the definition",
         lines({std::string("/w\0 100 def", 11), "/w 10 def", "w 20 1 [w 0 0 -20 0 20] {x} image"}), 1, 10, 20, 1, 80},
        {"comment skipped", lines({"% 100 50 8 [1 0 0 1 0 0] {x} image", "10 20 1 [10 0 0 -20 0 20] {x} image"}), 1, 10,
         20, 1, 80},
        {"no image call", lines({"showpage"}), 0, kUnset, kUnset, kUnset, 0},
        {"call at the end without a line end", lines({"%%Creator: test"}) + "100 50 1 [100 0 0 -50 0 50] {x} image", 1,
         100, 50, 1, 800},
        {"end of input counts one component", lines({"%%Creator: test"}) + "100 50 8 [100 0 0 -50 0 50] {x}", 1, 100,
         50, 8, 5000},
        {"name defined through itself", lines({"/a a def", "a", kCall100x50}), 0, kUnset, kUnset, kUnset, 0},
        {"two names defined through each other", lines({"/a b def", "/b a def", "a", kCall100x50}), 0, kUnset, kUnset,
         kUnset, 0},
        {"operand defined through itself", lines({"/w w def", "w 50 8 [w 0 0 -50 0 50] {x} image"}), 0, kUnset, kUnset,
         kUnset, 0},
        {"zero at the alternative word", lines({"0 50 8 [0 0 0 -50 0 50] {x} image"}), 0, kUnset, kUnset, kUnset, 0},
        {"colorimage without a count", lines({"%%Creator: test", "colorimage"}), 0, kUnset, kUnset, kUnset, 0},
        {"number beyond 32 bits", lines({"4294967396 50 8 [1 0 0 1 0 0] {x} image"}), 0, kUnset, kUnset, kUnset, 0},
        // An operand the text does not hold leaves the word in hand, the operand's before or the last
        // search's, which is evaluated in its place.
        {"operand beyond the last word takes the word in hand", lines({"%%Creator: test"}) + "100", 1, 100, 100, 100,
         125200},
        {"a definition is measured as its entry was cut", lines({"100 x", "/def"}), 1, 100, 100, 100, 125200},
        {"an empty text searches with the word in hand",
         lines({"zz", "/zz {100 50 8 [100 0 0 -50 0 50] {x} image} def", std::string("\0 x", 3)}), 1, 100, 50, 8, 5000},
        {"the word in hand is the lowest word that fits",
         lines({repeated('z', 120) + " q", "/q {100 50 8 [100 0 0 -50 0 50] {x} image} def", std::string("\0 x", 3)}),
         1, 100, 50, 8, 5000},
        {"an empty text does not look up the empty name",
         lines({"/ {100 50 8 [100 0 0 -50 0 50] {x} image} def", "zz", std::string("\0 x", 3)}), 0, kUnset, kUnset,
         kUnset, 0},
        // «/def» and «/xdef» make empty entries, compared against the name the lookup before left.
        {"degenerate definitions make empty entries", lines({"/def", "/xdef", kCall100x50}), 1, 100, 50, 8, 5000},
        {"an empty entry matches the name the lookup before left",
         lines({"/def", "/w 100 def", "w w 8 [1 0 0 1 0 0] {x} image"}), 0, 100, kUnset, kUnset, 0},
        {"an empty entry behind a named one matches nothing",
         lines({"/w 100 def", "/def", "w w 8 [1 0 0 1 0 0] {x} image"}), 1, 100, 100, 8, 10000},
        {"an empty entry takes a slot",
         lines(withLines(fillerDefinitions(499), {"/def", "/w 100 def", "w 50 8 [1 0 0 1 0 0] {x} image"})), 0, kUnset,
         kUnset, kUnset, 0},
        {"definition without a body", lines({"/x def", "x 50 8 [1 0 0 1 0 0] {x} image"}), 0, kUnset, kUnset, kUnset,
         0},
        {"procedure without a body", lines({"/x def", "x", kCall100x50}), 0, kUnset, kUnset, kUnset, 0},
        {"word too long for the search",
         lines({"/" + longName + " {100 50 8 [1 0 0 1 0 0] {x} image} def", longName,
                "10 20 1 [10 0 0 -20 0 20] {x} image"}),
         1, 10, 20, 1, 80},
        {"operand too long", lines({longName + " 50 8 [1 0 0 1 0 0] {x} image"}), 0, kUnset, kUnset, kUnset, 0},
        {"500 definitions kept",
         lines(withLines(fillerDefinitions(499), {"/w 100 def", "w 50 8 [1 0 0 1 0 0] {x} image"})), 1, 100, 50, 8,
         5000},
        {"definitions beyond 500 dropped",
         lines(withLines(fillerDefinitions(500), {"/w 100 def", "w 50 8 [1 0 0 1 0 0] {x} image"})), 0, kUnset, kUnset,
         kUnset, 0},
        // A body of three or more words stays whole; of two, only its second word remains; of one, it stays and
        // is searched again. "image" as the word in hand sets the offset, which later statements keep.
        {"one-word body leads on to the next procedure", lines({kProcedure100x50, "/p {d} def", "p"}), 1, 100, 50, 8,
         5000},
        {"two-word body keeps only its second word", lines({kProcedure100x50, "/p {d zz} def", "p", kCall10x20}), 1, 10,
         20, 1, 80},
        {"two-word body ending in image measures the word alone",
         lines({"/p {x image} def", "100 50 8 [100 0 0 -50 0 50] {y} p"}), 0, kUnset, kUnset, kUnset, 0},
        {"offset from a used-up statement stays",
         lines({"/c zzz def", "/q {a b image c} def", "q", "100 50 8 [100 0 0 -50 0 50] {x} image"}), 1, 50, 8, 100,
         5024},
        // Operands: the colorimage count byte, zero operands, the gsave prefix and the unsigned sizes.
        {"colorimage count byte taken unsigned", lines({"100 50 8 [100 0 0 -50 0 50] {x} \xE9 colorimage"}), 1, 100, 50,
         1480, 925000},
        {"zero bits looked up as a name", lines({"/0 8 def", "0 50 0 [100 0 0 -50 0 50] {x} image"}), 1, 100, 50, 8,
         5000},
        {"name worth zero takes the matrix element", lines({"/w 0 def", "w 50 8 [100 0 0 -50 0 50] {x} image"}), 1, 100,
         50, 8, 5000},
        {"leading blank makes an empty first operand, worth zero", lines({" 100 50 8 [100 0 0 -50 0 50] {x} image"}), 1,
         8, 100, 50, 5200},
        {"gsave moves the alternative words too", lines({"gsave 0 50 8 [100 0 0 -50 0 50] {x} image"}), 1, 100, 50, 8,
         5000},
        {"gsave counted by its first five characters", lines({"gsave100 50 8 [100 0 0 -50 0 50] {x} image"}), 1, 50, 8,
         100, 5024},
        {"largest 32-bit width", lines({"2147483647 1 1 [1 0 0 1 0 0] {x} image"}), 1, 2147483647, 1, 1, 268435456},
        {"one past the largest 32-bit width", lines({"2147483648 1 1 [1 0 0 1 0 0] {x} image"}), 0, kUnset, kUnset,
         kUnset, 0},
        {"row size wraps in 32 bits", lines({"600000000 1 8 [1 0 0 1 0 0] {x} image"}), 1, 600000000, 1, 8, 63129088},
        {"image size wraps in 32 bits", lines({"100000 100000 8 [1 0 0 1 0 0] {x} image"}), 1, 100000, 100000, 8,
         1410065408u},
        // The abbreviation must start after the slash and leave two more characters before the cut; whether it
        // was found shows in whether «/s /show bd» closes as a statement of its own.
        {"match with two more characters", lines({"/bd {bind def} x def", "/s /show bd", kPlainCall100x50}), 1, 100, 50,
         8, 5000},
        {"match with one more character", lines({"/bd {bind defx} def", "/s /show bd", kPlainCall100x50}), 0, kUnset,
         kUnset, kUnset, 0},
        {"match right after the slash", lines({"/bind {def} xy def", "/s /show bind", kPlainCall100x50}), 1, 100, 50, 8,
         5000},
        // When the reader gives up, the buffer is measured as it stands: no component count from a colorimage
        // there, and a statement the search used up leaves only what it cut down to.
        {"lone carriage return after the call", lines({}) + kPlainCall100x50 + "\rx", 1, 100, 50, 8, 5000},
        {"colorimage without a line end counts one component",
         lines({}) + "100 50 8 [100 0 0 -50 0 50] {x} false 3 colorimage", 1, 100, 50, 8, 5000},
        {"used-up statement leaves its first word", lines({"100 50 8 [100 0 0 -50 0 50] {x} showpage"}), 1, 100, 100,
         100, 125200},
    };
}

TEST(GeometryResolver, ResolvesEachCase) {
    // All cases run in one test with non-fatal checks, so a wrong case does not hide those after
    // it; the trace adds the case's name to each failure message.
    for (const ResolverCase& c : resolverCases()) {
        SCOPED_TRACE(c.name);
        // Taken afresh for each case and before the file is opened, so anything left held is
        // charged to the case that left it.
        const KernelSnapshot before;
        const Identified got = identifyBytes(c.file);
        EXPECT_EQ(got.result, c.result);
        // These three are compared whatever the result, unlike the fields below, because a failed
        // identification may already have stored some of them.
        EXPECT_EQ(got.info.width, c.width);
        EXPECT_EQ(got.info.height, c.height);
        EXPECT_EQ(got.info.bitsPerPixel, c.bitsPerPixel);
        if (c.result == ResultSuccess) {
            EXPECT_EQ(got.info.format, FormatEpsRaster);
            EXPECT_EQ(got.info.imageSize, c.imageSize);
            EXPECT_STREQ(got.info.compression, "None");
        } else {
            // Format and compression must stay unset on failure even when the width or height was
            // stored, so a caller never sees a half-resolved record marked as an EPS raster.
            EXPECT_EQ(got.info.format, kUnset);
            EXPECT_STREQ(got.info.compression, kUnsetText);
        }
        expectNothingHeld(before, c.name);
    }
}

// The loader reads the samples from where identification stops: after the line that calls the image.
TEST(GeometryResolver, StopsRightAfterTheImageStatement) {
    const std::string writer = writerLayoutEps(100, 50, randomRows(100, 50, 2));
    // Cuts the writer's file right behind the line that calls dopic, so its length is the offset
    // of the first hex digit. The search starts at "scale", which lies behind the procedure's
    // definition, and 7 is the length of "dopic" with its CR LF.
    const std::string program = writer.substr(0, writer.find("dopic\r\n", writer.find("scale")) + 7);
    // The image operator stands in the definition, but the position must lie behind the later line
    // that calls p, since that is where the samples begin.
    const std::string procedureCall = lines({"/p {100 50 8 [1 0 0 1 0 0] {x} image} def", "p"});
    // Has no line end after def, because here def itself closes the statement. The expected
    // position is directly behind the word, on the blank that the case adds before the samples.
    const std::string closedByDef = lines({}) + "100 50 8 [100 0 0 -50 0 50] /p {image} def";
    const struct {
        const char* name;
        std::string file;
        // Counted in bytes from the start of the file, header line included, which is why each
        // case takes it from the size of the text in front of the samples.
        size_t position;
    } cases[] = {
        {"writer layout", writer, program.size()},
        {"direct call", lines({kCall100x50}) + "00FF\r\n", lines({kCall100x50}).size()},
        {"procedure called after its definition", procedureCall + "00\r\n", procedureCall.size()},
        {"statement closed by def", closedByDef + " 00FF\r\n", closedByDef.size()},
    };
    for (const auto& c : cases) {
        // Every file goes on past the expected position, so a resolver that read ahead and did not
        // step back would report a larger number.
        const Identified got = identifyBytes(c.file);
        EXPECT_EQ(got.result, ResultSuccess) << c.name;
        EXPECT_EQ(got.position, int32_t(c.position)) << c.name;
    }
}

// Every allocation in turn fails: the result is -1, the record untouched, and nothing stays held.
TEST(GeometryResolver, ReleasesEverythingWhenAnAllocationFails) {
    const FailureControlsOff controlsOff;
    // A small image keeps the repeated runs short, while the writer's program still brings six
    // definitions, from /width to /dopic, and a procedure call to expand.
    const std::string file = writerLayoutEps(7, 5, randomRows(7, 5, 3));
    // The counter runs on from test to test, so the cost of one identification is the difference
    // around a successful run.
    const int32_t start = KernelTestAllocationCount();
    ASSERT_EQ(identifyBytes(file).result, ResultSuccess);
    const int32_t allocations = KernelTestAllocationCount() - start;
    // Guards against a loop that proves nothing: with a count of 0 it would not run at all and the
    // test would pass.
    ASSERT_GT(allocations, 5);
    for (int32_t n = 1; n <= allocations; ++n) {
        const KernelSnapshot before;
        // The number is counted from this call on, so n = 1 fails the first allocation of the next
        // identification. The loop ends at the measured total because a higher number would not be
        // reached and the run would succeed.
        KernelTestFailAllocation(n);
        const Identified got = identifyBytes(file);
        // Switched off before the checks, so that the failure touches nothing but the
        // identification above.
        KernelTestFailAllocation(0);
        EXPECT_EQ(got.result, ResultNoMemory) << "allocation " << n;
        EXPECT_EQ(got.info.width, kUnset) << "allocation " << n;
        EXPECT_EQ(got.info.format, kUnset) << "allocation " << n;
        expectNothingHeld(before, "after a failed allocation");
    }
}

// «/def» and «/xdef» each take an allocation of their own, which can fail like any other.
TEST(GeometryResolver, AllocatesAnEntryForAnEmptyDefinition) {
    const FailureControlsOff controlsOff;
    const int32_t start = KernelTestAllocationCount();
    ASSERT_EQ(identifyBytes(lines({kCall100x50})).result, ResultSuccess);
    // The baseline: what the same file costs without the extra definition. Both files below differ
    // from it by one line only, so a difference in the count belongs to that line.
    const int32_t withoutDefinition = KernelTestAllocationCount() - start;
    for (const char* definition : {"/def", "/xdef"}) {
        const std::string file = lines({definition, kCall100x50});
        const int32_t before = KernelTestAllocationCount();
        ASSERT_EQ(identifyBytes(file).result, ResultSuccess) << definition;
        // The entry is empty but still allocated. If such definitions were skipped, the count
        // would equal the baseline and the slot they take in the table would be missing too.
        EXPECT_EQ(KernelTestAllocationCount() - before, withoutDefinition + 1) << definition;
        const KernelSnapshot held;
        // Without the definition this number would never be reached, so a failure here shows that
        // the additional allocation is made and that its result is checked. It is the last
        // allocation of the run, not necessarily the entry's own, so everything allocated earlier
        // has to be released as well.
        KernelTestFailAllocation(withoutDefinition + 1);
        const Identified got = identifyBytes(file);
        KernelTestFailAllocation(0);
        EXPECT_EQ(got.result, ResultNoMemory) << definition;
        expectNothingHeld(held, definition);
    }
}

}  // namespace
