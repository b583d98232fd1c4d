// The kinds table.
#include "tests/tiff/kind_cases.h"

namespace {

constexpr KindReference kRgba = KindReference::LibtiffRgba;
constexpr KindReference kRules = KindReference::Rules;

// Single strips of many rows around 8 KiB, where libtiff cuts a single uncompressed strip into smaller
// ones unless told not to, and of several megabytes. Where the kind's pixel cannot make the size exact,
// the nearest size on the same side of 8,192 bytes stands in.
constexpr SingleStrip strip(StripKind kind, uint32_t width, uint32_t height) { return {kind, width, height}; }
constexpr StripKind kGrey8 = StripKind::Grey8;
constexpr StripKind kGrey16 = StripKind::Grey16;
constexpr StripKind kRgb8 = StripKind::Rgb8;
constexpr StripKind kRgba8 = StripKind::Rgba8;
constexpr StripKind kCmyk8 = StripKind::Cmyk8;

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
        {"grey8, one strip of 8,191 bytes", "grey8.pgm", 8, kRgba, true, strip(kGrey8, 1, 8191)},
        {"grey8, one strip of 8,192 bytes", "grey8.pgm", 8, kRgba, true, strip(kGrey8, 128, 64)},
        {"grey8, one strip of 8,193 bytes", "grey8.pgm", 8, kRgba, true, strip(kGrey8, 2731, 3)},
        {"grey8, one strip of 4 MiB", "grey8.pgm", 8, kRgba, true, strip(kGrey8, 2048, 2048)},
        {"grey16, one strip of 8,190 bytes", "grey16.pgm", 8, kRules, true, strip(kGrey16, 91, 45)},
        {"grey16, one strip of 8,192 bytes", "grey16.pgm", 8, kRules, true, strip(kGrey16, 64, 64)},
        {"grey16, one strip of 8,194 bytes", "grey16.pgm", 8, kRules, true, strip(kGrey16, 241, 17)},
        {"grey16, one strip of 4 MB", "grey16.pgm", 8, kRules, true, strip(kGrey16, 1448, 1448)},
        {"rgb8, one strip of 8,190 bytes", "rgb8.ppm", 24, kRgba, true, strip(kRgb8, 91, 30)},
        {"rgb8, one strip of 8,193 bytes", "rgb8.ppm", 24, kRgba, true, strip(kRgb8, 1, 2731)},
        {"rgb8, one strip of 8,196 bytes", "rgb8.ppm", 24, kRgba, true, strip(kRgb8, 683, 4)},
        {"rgb8, one strip of 3 MiB", "rgb8.ppm", 24, kRgba, true, strip(kRgb8, 1024, 1024)},
        {"rgba8, one strip of 8,188 bytes", "rgb8.ppm", 24, kRules, true, strip(kRgba8, 89, 23)},
        {"rgba8, one strip of 8,192 bytes", "rgb8.ppm", 24, kRules, true, strip(kRgba8, 64, 32)},
        {"rgba8, one strip of 8,196 bytes", "rgb8.ppm", 24, kRules, true, strip(kRgba8, 683, 3)},
        {"rgba8, one strip of 4 MiB", "rgb8.ppm", 24, kRules, true, strip(kRgba8, 1024, 1024)},
        {"cmyk8, one strip of 8,188 bytes", "rgb8.ppm", 24, kRgba, true, strip(kCmyk8, 89, 23)},
        {"cmyk8, one strip of 8,192 bytes", "rgb8.ppm", 24, kRgba, true, strip(kCmyk8, 64, 32)},
        {"cmyk8, one strip of 8,196 bytes", "rgb8.ppm", 24, kRgba, true, strip(kCmyk8, 683, 3)},
        {"cmyk8, one strip of 4 MiB", "rgb8.ppm", 24, kRgba, true, strip(kCmyk8, 1024, 1024)},
    };
    return cases;
}

std::string kindFixture(const std::string& name) { return std::string(ZP_TIFF_FIXTURES) + "/kinds/" + name; }

KindFile::KindFile(const KindCase& c) {
    if (c.madeStrip.kind == StripKind::None) {
        path_ = kindFixture(c.tiff);
        return;
    }
    made_.reset(new TempFile(".tif"));
    writeFileBytes(made_->path(), singleStripTiffBytes(c.madeStrip));
    path_ = made_->path();
}

bool expectedKindImage(const KindCase& c, RgbImage* image) {
    if (!readPnmAsRgb(kindFixture(c.expected), image)) return false;
    if (c.madeStrip.kind != StripKind::None) *image = tiledImage(*image, c.madeStrip.width, c.madeStrip.height);
    return true;
}
