// The kinds table.
#include "tests/tiff/kind_cases.h"

namespace {

constexpr KindReference kRgba = KindReference::LibtiffRgba;
constexpr KindReference kRules = KindReference::Rules;

}  // namespace

const std::vector<KindCase>& kindCases() {
    static const std::vector<KindCase> cases = {
        {"bilevel-g3.tif", "bilevel.pbm", 1, kRgba, true},
        {"bilevel-g4-miniswhite.tif", "bilevel.pbm", 1, kRgba, true},
        {"grey2-none.tif", "grey2.pgm", 8, kRgba, true},
        {"grey2-lzw.tif", "grey2.pgm", 8, kRgba, true},
        {"grey2-miniswhite-packbits.tif", "grey2.pgm", 8, kRgba, true},
        {"grey4-miniswhite.tif", "grey4.pgm", 4, kRgba, true},
        {"grey8-jpeg.tif", nullptr, 8, kRgba, false},
        {"greya8-zip.tif", "grey8.pgm", 8, kRules, true},
        {"grey16-none.tif", "grey16.pgm", 8, kRules, true},
        {"grey16-zip-predictor.tif", "grey16.pgm", 8, kRules, true},
        {"grey16-bigendian-lzw-predictor.tif", "grey16.pgm", 8, kRules, true},
        {"grey16-miniswhite.tif", "grey16.pgm", 8, kRules, true},
        {"grey16-tiled.tif", "grey16.pgm", 8, kRules, true},
        {"palette2-none.tif", "palette2.ppm", 4, kRgba, true},
        {"rgb4-none.tif", "rgb4.ppm", 24, kRules, true},
        {"rgb4-packbits.tif", "rgb4.ppm", 24, kRules, true},
        {"rgb4-separate-deflate.tif", "rgb4.ppm", 24, kRules, true},
        {"rgb8-bigendian-lzw.tif", "rgb8.ppm", 24, kRgba, true},
        {"rgb8-zip-predictor.tif", "rgb8.ppm", 24, kRgba, true},
        {"rgb8-tiled-packbits.tif", "rgb8.ppm", 24, kRgba, true},
        {"rgb8-jpeg.tif", nullptr, 24, kRgba, false},
        {"rgb8-first-of-two-pages.tif", "rgb8.ppm", 24, kRgba, true},
        {"rgb8-separate-none.tif", "rgb8.ppm", 24, kRgba, true},
        {"rgb8-separate-packbits.tif", "rgb8.ppm", 24, kRgba, true},
        {"rgb8-separate-zip.tif", "rgb8.ppm", 24, kRgba, true},
        {"rgb8-separate-zip-2.tif", "rgb8.ppm", 24, kRgba, true},
        {"rgb8-separate-lzw.tif", "rgb8.ppm", 24, kRgba, true},
        {"rgb16-none.tif", "rgb16.ppm", 24, kRules, true},
        {"rgb16-lzw-predictor.tif", "rgb16.ppm", 24, kRules, true},
        {"rgb16-bigendian.tif", "rgb16.ppm", 24, kRules, true},
        {"rgb16-separate-none.tif", "rgb16.ppm", 24, kRules, true},
        {"rgb16-separate-bigendian-zip-predictor.tif", "rgb16.ppm", 24, kRules, true},
        {"rgba8-unassociated.tif", "rgb8.ppm", 24, kRules, true},
        {"rgba8-associated-lzw.tif", "rgba8-associated.ppm", 24, kRules, true},
        {"rgba8-separate-packbits.tif", "rgb8.ppm", 24, kRules, true},
        {"cmyk8-none.tif", "cmyk8.ppm", 24, kRgba, true},
        {"cmyk8-lzw.tif", "cmyk8.ppm", 24, kRgba, true},
    };
    return cases;
}

std::string kindFixture(const std::string& name) { return std::string(ZP_TIFF_FIXTURES) + "/kinds/" + name; }
