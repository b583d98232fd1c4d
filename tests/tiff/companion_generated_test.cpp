// Native only: larger images made at test time by netpbm and libtiff's tools, several strips each, in
// every compression, loaded by the companion and compared pixel for pixel with the PNM source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "filter/result_codes.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "tests/tiff/companion_host.h"

namespace {

bool toolsPresent() {
    return std::system("command -v pgmnoise pgmtopbm rgb3toppm pnmdepth pnmtotiff tiffcp >/dev/null 2>&1") == 0;
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

struct GeneratedCase {
    const char* name;
    const char* makeSource;  // a shell pipeline writing the PNM source to standard output
    const char* toTiff;      // pnmtotiff options
    int32_t bitsPerPixel;
    const char* tiffcpOptions = "";
};

// 61 x 37: odd widths show row-padding faults, five rows per strip split rows across strips.
const GeneratedCase kGeneratedCases[] = {
    {"grey", "pgmnoise -randomseed=7 61 37", "", 8},
    {"bilevel", "pgmnoise -randomseed=8 61 37 | pgmtopbm -threshold", "", 1},
    {"bilevel min-is-white", "pgmnoise -randomseed=9 61 37 | pgmtopbm -threshold", "-miniswhite", 1},
    // tiffcp, not pnmtotiff -lsb2msb, which marks the fill order without reversing the bits.
    {"bilevel low bit first", "pgmnoise -randomseed=17 61 37 | pgmtopbm -threshold", "", 1, "-f lsb2msb"},
    {"grey 4-bit", "pgmnoise -randomseed=10 -maxval=15 61 37", "", 4},
    {"rgb",
     "pgmnoise -randomseed=11 61 37 > $W.r; pgmnoise -randomseed=12 61 37 > $W.g; "
     "pgmnoise -randomseed=13 61 37 > $W.b; rgb3toppm $W.r $W.g $W.b",
     "-truecolor", 24},
    {"palette",
     "pgmnoise -randomseed=14 -maxval=1 61 37 > $W.r; pgmnoise -randomseed=15 -maxval=1 61 37 > $W.g; "
     "pgmnoise -randomseed=16 -maxval=1 61 37 > $W.b; rgb3toppm $W.r $W.g $W.b | pnmdepth 255",
     "", 8},
};

// ":2" adds the horizontal differencing predictor.
const char* const kCompressions[] = {"none", "lzw", "lzw:2", "packbits", "zip", "zip:2"};

TEST(CompanionGenerated, LoadsToolMadeImagesExactly) {
    if (!toolsPresent()) GTEST_SKIP() << "netpbm or libtiff's tools are missing";
    ASSERT_NE(companion().load, nullptr);
    const KernelSnapshot before;
    for (const GeneratedCase& c : kGeneratedCases) {
        TempFile source(".pnm");
        TempFile first(".tif");
        const std::string work = "W=" + source.path() + "; ";
        ASSERT_TRUE(run(work + "{ " + c.makeSource + "; } > " + source.path() + " && pnmtotiff " + c.toTiff + " " +
                        source.path() + " > " + first.path() + " 2>/dev/null; rm -f $W.r $W.g $W.b"))
            << c.name;
        TestImage expected;
        ASSERT_TRUE(readPnmAsRgb(source.path(), &expected)) << c.name;
        for (const char* compression : kCompressions) {
            // The predictor works on whole samples: libtiff refuses it below 8 bits.
            if (std::strchr(compression, ':') != nullptr && c.bitsPerPixel < 8) continue;
            const std::string name = std::string(c.name) + " " + compression;
            TempFile tiff(".tif");
            const std::string options = std::string(c.tiffcpOptions) + " -c " + compression + " -r 5 ";
            ASSERT_TRUE(run("tiffcp " + options + first.path() + " " + tiff.path())) << name;
            FltFileInfo info;
            ASSERT_EQ(describeFile(tiff.path(), &info), ResultSuccess) << name;
            EXPECT_EQ(info.bitsPerPixel, c.bitsPerPixel) << name;
            const LoadedImage loaded = hostLoad(tiff.path(), (info.width * info.bitsPerPixel + 7) / 8);
            ASSERT_EQ(loaded.result, ResultSuccess) << name;
            EXPECT_EQ(deliveredAsRgb(loaded, info.width, info.bitsPerPixel).rows, expected.rows) << name;
        }
    }
    expectNothingHeld(before);
}

}  // namespace
