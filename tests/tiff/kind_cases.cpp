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

// WIC's JPEG decoder against libtiff's codec, measured over the JPEG rows below under wine (win32 and
// win64 alike): grey and RGB streams decode to the same samples, but YCbCr with subsampled chroma is
// upsampled otherwise than libjpeg-turbo's fancy upsampling (nor its plain one), which moves a channel by
// up to these at sharp colour edges, by 1.0 to 6.3 on average.
constexpr ChannelSpread kYcbcrSpread = {42, 21, 21};
// An empty strip has the kind None, which tells KindFile and expectedKindImage to use the files on
// disk. The JPEG rows spell it out because the table's fields are filled by position and the
// spread comes after the strip.
constexpr SingleStrip kFixture = {};

}  // namespace

// Each row is filled by position: file or label, expected image, bits per pixel, reference, then
// the optional strip and spread, which fall back to the defaults in KindCase. The bits are not the
// depth stored in the TIFF: 16-bit grey rows carry 8 here and 16-bit RGB rows 24. A row with a
// made strip uses its first string as a label, and KindFile does not open it. The size in that
// label must be kept in step by hand with the strip's geometry: rgb8 at 683 x 4 is 683 * 4 * 3 =
// 8,196 bytes.
const std::vector<KindCase>& kindCases() {
    // Built on the first call and kept until the program ends, so references to its rows stay
    // valid for every caller.
    static const std::vector<KindCase> cases = {
        {"bilevel-g3.tif", "bilevel.pbm", 1, kRgba},
        {"bilevel-g4-miniswhite.tif", "bilevel.pbm", 1, kRgba},
        {"grey2-none.tif", "grey2.pgm", 8, kRgba},
        {"grey2-lzw.tif", "grey2.pgm", 8, kRgba},
        {"grey2-miniswhite-packbits.tif", "grey2.pgm", 8, kRgba},
        {"grey4-miniswhite.tif", "grey4.pgm", 4, kRgba},
        {"grey8-jpeg.tif", "grey8-jpeg.ppm", 8, kRgba},
        {"grey8-jpeg-rose-tiled.tif", "grey8-jpeg-rose-tiled.ppm", 8, kRgba},
        {"greya8-zip.tif", "grey8.pgm", 8, kRules},
        {"grey16-none.tif", "grey16.pgm", 8, kRules},
        {"grey16-zip-predictor.tif", "grey16.pgm", 8, kRules},
        {"grey16-bigendian-lzw-predictor.tif", "grey16.pgm", 8, kRules},
        {"grey16-miniswhite.tif", "grey16.pgm", 8, kRules},
        {"grey16-tiled.tif", "grey16.pgm", 8, kRules},
        {"palette2-none.tif", "palette2.ppm", 4, kRgba},
        {"rgb4-none.tif", "rgb4.ppm", 24, kRules},
        {"rgb4-packbits.tif", "rgb4.ppm", 24, kRules},
        {"rgb4-separate-deflate.tif", "rgb4.ppm", 24, kRules},
        {"rgb8-bigendian-lzw.tif", "rgb8.ppm", 24, kRgba},
        {"rgb8-zip-predictor.tif", "rgb8.ppm", 24, kRgba},
        {"rgb8-tiled-packbits.tif", "rgb8.ppm", 24, kRgba},
        {"rgb8-jpeg.tif", "rgb8-jpeg.ppm", 24, kRgba, kFixture, kYcbcrSpread},
        {"rgb8-jpeg-rose-strips.tif", "rgb8-jpeg-rose-strips.ppm", 24, kRgba, kFixture, kYcbcrSpread},
        {"rgb8-jpeg-rose-tiled.tif", "rgb8-jpeg-rose-tiled.ppm", 24, kRgba, kFixture, kYcbcrSpread},
        {"rgb8-jpeg-rgb.tif", "rgb8-jpeg-rgb.ppm", 24, kRgba},
        {"rgb8-jpeg-rgb-rose-strips.tif", "rgb8-jpeg-rgb-rose-strips.ppm", 24, kRgba},
        {"rgb8-jpeg-rgb-rose-separate.tif", "rgb8-jpeg-rgb-rose-separate.ppm", 24, kRgba},
        {"rgb8-first-of-two-pages.tif", "rgb8.ppm", 24, kRgba},
        {"rgb8-separate-none.tif", "rgb8.ppm", 24, kRgba},
        {"rgb8-separate-packbits.tif", "rgb8.ppm", 24, kRgba},
        {"rgb8-separate-zip.tif", "rgb8.ppm", 24, kRgba},
        {"rgb8-separate-zip-2.tif", "rgb8.ppm", 24, kRgba},
        {"rgb8-separate-lzw.tif", "rgb8.ppm", 24, kRgba},
        {"rgb16-none.tif", "rgb16.ppm", 24, kRules},
        {"rgb16-lzw-predictor.tif", "rgb16.ppm", 24, kRules},
        {"rgb16-bigendian.tif", "rgb16.ppm", 24, kRules},
        {"rgb16-separate-none.tif", "rgb16.ppm", 24, kRules},
        {"rgb16-separate-bigendian-zip-predictor.tif", "rgb16.ppm", 24, kRules},
        {"rgba8-unassociated.tif", "rgb8.ppm", 24, kRules},
        {"rgba8-associated-lzw.tif", "rgba8-associated.ppm", 24, kRules},
        {"rgba8-separate-packbits.tif", "rgb8.ppm", 24, kRules},
        {"rgba8-jpeg-rgb.tif", "rgba8-jpeg-rgb.ppm", 24, kRules},
        {"cmyk8-none.tif", "cmyk8.ppm", 24, kRgba},
        {"cmyk8-lzw.tif", "cmyk8.ppm", 24, kRgba},
        {"grey8, one strip of 8,191 bytes", "grey8.pgm", 8, kRgba, strip(kGrey8, 1, 8191)},
        {"grey8, one strip of 8,192 bytes", "grey8.pgm", 8, kRgba, strip(kGrey8, 128, 64)},
        {"grey8, one strip of 8,193 bytes", "grey8.pgm", 8, kRgba, strip(kGrey8, 2731, 3)},
        {"grey8, one strip of 4 MiB", "grey8.pgm", 8, kRgba, strip(kGrey8, 2048, 2048)},
        {"grey16, one strip of 8,190 bytes", "grey16.pgm", 8, kRules, strip(kGrey16, 91, 45)},
        {"grey16, one strip of 8,192 bytes", "grey16.pgm", 8, kRules, strip(kGrey16, 64, 64)},
        {"grey16, one strip of 8,194 bytes", "grey16.pgm", 8, kRules, strip(kGrey16, 241, 17)},
        {"grey16, one strip of 4 MB", "grey16.pgm", 8, kRules, strip(kGrey16, 1448, 1448)},
        {"rgb8, one strip of 8,190 bytes", "rgb8.ppm", 24, kRgba, strip(kRgb8, 91, 30)},
        {"rgb8, one strip of 8,193 bytes", "rgb8.ppm", 24, kRgba, strip(kRgb8, 1, 2731)},
        {"rgb8, one strip of 8,196 bytes", "rgb8.ppm", 24, kRgba, strip(kRgb8, 683, 4)},
        {"rgb8, one strip of 3 MiB", "rgb8.ppm", 24, kRgba, strip(kRgb8, 1024, 1024)},
        {"rgba8, one strip of 8,188 bytes", "rgb8.ppm", 24, kRules, strip(kRgba8, 89, 23)},
        {"rgba8, one strip of 8,192 bytes", "rgb8.ppm", 24, kRules, strip(kRgba8, 64, 32)},
        {"rgba8, one strip of 8,196 bytes", "rgb8.ppm", 24, kRules, strip(kRgba8, 683, 3)},
        {"rgba8, one strip of 4 MiB", "rgb8.ppm", 24, kRules, strip(kRgba8, 1024, 1024)},
        {"cmyk8, one strip of 8,188 bytes", "rgb8.ppm", 24, kRgba, strip(kCmyk8, 89, 23)},
        {"cmyk8, one strip of 8,192 bytes", "rgb8.ppm", 24, kRgba, strip(kCmyk8, 64, 32)},
        {"cmyk8, one strip of 8,196 bytes", "rgb8.ppm", 24, kRgba, strip(kCmyk8, 683, 3)},
        {"cmyk8, one strip of 4 MiB", "rgb8.ppm", 24, kRgba, strip(kCmyk8, 1024, 1024)},
    };
    return cases;
}

// The name is appended as it stands and must carry its extension. The strip writer also finds its
// PNM sources through this function, so moving the folder affects both the fixtures and the strips
// made from them.
std::string kindFixture(const std::string& name) { return std::string(ZP_TIFF_FIXTURES) + "/kinds/" + name; }

// Whichever way the file comes about, path_ ends up naming it, so a test can use path() without
// asking which kind of case it has.
KindFile::KindFile(const KindCase& c) {
    // A fixture is used in place: made_ stays null and nothing is written.
    if (c.madeStrip.kind == StripKind::None) {
        path_ = kindFixture(c.tiff);
        return;
    }
    // made_ owns the temporary file, so the path must not be used after this object is gone.
    made_.reset(new TempFile(".tif"));
    // When a PNM source cannot be read the bytes come back empty, and the constructor does not
    // report it. A missing source therefore shows up later, when the case is loaded or its
    // expected image is read.
    writeFileBytes(made_->path(), singleStripTiffBytes(c.madeStrip));
    path_ = made_->path();
}

// On false the image must not be used. The check for a made strip is the same one KindFile makes,
// so the file and its expected image always come from the same branch.
bool expectedKindImage(const KindCase& c, TestImage* image) {
    if (!readPnmAsRgb(kindFixture(c.expected), image)) return false;
    // The repeat uses the same remainder rule as the strip writer's sourceSample, which is what
    // makes the two agree pixel for pixel. tiledImage builds a separate image before the
    // assignment, so reading from *image while replacing it does no harm.
    if (c.madeStrip.kind != StripKind::None) *image = tiledImage(*image, c.madeStrip.width, c.madeStrip.height);
    return true;
}

// Works on the raw row bytes, which must be unpadded red, green, blue triplets in both images.
// Only the bytes both have are compared, so a missing row does not show in the result and the
// caller has to compare the sizes itself.
ChannelSpread channelSpread(const TestImage& a, const TestImage& b) {
    uint8_t most[3] = {0, 0, 0};
    for (size_t i = 0; i < a.rows.size() && i < b.rows.size(); ++i) {
        // Subtracting the smaller from the larger gives the distance whichever image is brighter:
        // 10 against 52 gives 42, and so does 52 against 10.
        const uint8_t difference = uint8_t(a.rows[i] > b.rows[i] ? a.rows[i] - b.rows[i] : b.rows[i] - a.rows[i]);
        // The remainder picks the channel: byte 4 is the second pixel's green, as 4 % 3 is 1. Row
        // starts need no special care, because every row is a whole number of triplets.
        if (difference > most[i % 3]) most[i % 3] = difference;
    }
    return {most[0], most[1], most[2]};
}
