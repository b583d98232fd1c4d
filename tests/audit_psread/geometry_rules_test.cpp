// The geometry resolver against its rules: what a procedure body puts in place of the statement, the
// operand offset it leaves, the colorimage count byte, zero operands, the gsave prefix, the abbreviation
// range, the unsigned image size, and what the end of input measures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "tests/support/eps_fixtures.h"
#include "tests/support/kernel_checks.h"

namespace {

const std::string kProcedure100x50 = "/d {100 50 8 [100 0 0 -50 0 50] {x} image} def";
const std::string kCall10x20 = "10 20 1 [10 0 0 -20 0 20] {x} image";
const std::string kCall100x50 = "100 50 8 [100 0 0 -50 0 50] {x} image";

struct GeometryCase {
    const char* name;
    std::string file;
    int32_t result;
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    uint32_t imageSize;  // checked when the result is 1
};

void expectGeometry(const GeometryCase& c) {
    SCOPED_TRACE(c.name);
    const KernelSnapshot before;
    const Identified got = identifyBytes(c.file);
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.info.width, c.width);
    EXPECT_EQ(got.info.height, c.height);
    EXPECT_EQ(got.info.bitsPerPixel, c.bitsPerPixel);
    if (c.result == ResultSuccess) {
        EXPECT_EQ(got.info.format, FormatEpsRaster);
        EXPECT_EQ(got.info.imageSize, c.imageSize);
        EXPECT_STREQ(got.info.compression, "None");
    } else {
        EXPECT_EQ(got.info.format, kUnset);
    }
    expectNothingHeld(before, c.name);
}

// A body of three or more words stays whole; of two, only its second word remains; of one, it stays and
// is searched again. "image" as the word in hand sets the offset, which later statements keep.
const GeometryCase kBodyCases[] = {
    {"one-word body leads on to the next procedure", epsWithLines({kProcedure100x50, "/p {d} def", "p"}), 1, 100, 50, 8,
     5000},
    {"two-word body keeps only its second word", epsWithLines({kProcedure100x50, "/p {d zz} def", "p", kCall10x20}), 1,
     10, 20, 1, 80},
    {"two-word body ending in image measures the word alone",
     epsWithLines({"/p {x image} def", "100 50 8 [100 0 0 -50 0 50] {y} p"}), 0, kUnset, kUnset, kUnset, 0},
    {"offset from a used-up statement stays",
     epsWithLines({"/c zzz def", "/q {a b image c} def", "q", "100 50 8 [100 0 0 -50 0 50] {x} image"}), 1, 50, 8, 100,
     5024},
};

TEST(AuditGeometryResolver, ReplacesTheTextByProcedureBodies) {
    for (const GeometryCase& c : kBodyCases) expectGeometry(c);
}

const GeometryCase kOperandCases[] = {
    {"colorimage count byte taken unsigned", epsWithLines({"100 50 8 [100 0 0 -50 0 50] {x} \xE9 colorimage"}), 1, 100,
     50, 1480, 925000},
    {"zero bits looked up as a name", epsWithLines({"/0 8 def", "0 50 0 [100 0 0 -50 0 50] {x} image"}), 1, 100, 50, 8,
     5000},
    {"name worth zero takes the matrix element", epsWithLines({"/w 0 def", "w 50 8 [100 0 0 -50 0 50] {x} image"}), 1,
     100, 50, 8, 5000},
    {"leading blank makes an empty first operand, worth zero",
     epsWithLines({" 100 50 8 [100 0 0 -50 0 50] {x} image"}), 1, 8, 100, 50, 5200},
    {"gsave moves the alternative words too", epsWithLines({"gsave 0 50 8 [100 0 0 -50 0 50] {x} image"}), 1, 100, 50, 8,
     5000},
    {"gsave counted by its first five characters", epsWithLines({"gsave100 50 8 [100 0 0 -50 0 50] {x} image"}), 1, 50,
     8, 100, 5024},
    {"largest 32-bit width", epsWithLines({"2147483647 1 1 [1 0 0 1 0 0] {x} image"}), 1, 2147483647, 1, 1, 268435456},
    {"one past the largest 32-bit width", epsWithLines({"2147483648 1 1 [1 0 0 1 0 0] {x} image"}), 0, kUnset, kUnset,
     kUnset, 0},
    {"row size wraps in 32 bits", epsWithLines({"600000000 1 8 [1 0 0 1 0 0] {x} image"}), 1, 600000000, 1, 8, 63129088},
    {"image size wraps in 32 bits", epsWithLines({"100000 100000 8 [1 0 0 1 0 0] {x} image"}), 1, 100000, 100000, 8,
     1410065408u},
};

TEST(AuditGeometryResolver, EvaluatesOperandsAndFillsTheRecord) {
    for (const GeometryCase& c : kOperandCases) expectGeometry(c);
}

// The abbreviation must start after the slash and leave two more characters before the cut; whether it
// was found shows in whether «/s /show bd» closes as a statement of its own.
const GeometryCase kAbbreviationCases[] = {
    {"match with two more characters", epsWithLines({"/bd {bind def} x def", "/s /show bd", kCall100x50}), 1, 100, 50, 8,
     5000},
    {"match with one more character", epsWithLines({"/bd {bind defx} def", "/s /show bd", kCall100x50}), 0, kUnset,
     kUnset, kUnset, 0},
    {"match right after the slash", epsWithLines({"/bind {def} xy def", "/s /show bind", kCall100x50}), 1, 100, 50, 8,
     5000},
};

TEST(AuditGeometryResolver, FindsAbbreviationsOnlyInTheirRange) {
    for (const GeometryCase& c : kAbbreviationCases) expectGeometry(c);
}

// When the reader gives up, the buffer is measured as it stands: no component count from a colorimage
// there, and a statement the search used up leaves only what it cut down to.
const GeometryCase kEndOfInputCases[] = {
    {"lone carriage return after the call", epsWithLines({}) + kCall100x50 + "\rx", 1, 100, 50, 8, 5000},
    {"colorimage without a line end counts one component",
     epsWithLines({}) + "100 50 8 [100 0 0 -50 0 50] {x} false 3 colorimage", 1, 100, 50, 8, 5000},
    {"used-up statement leaves its first word", epsWithLines({"100 50 8 [100 0 0 -50 0 50] {x} showpage"}), 0, 100,
     kUnset, kUnset, 0},
};

TEST(AuditGeometryResolver, MeasuresTheBufferAtTheEndOfInput) {
    for (const GeometryCase& c : kEndOfInputCases) expectGeometry(c);
}

}  // namespace
