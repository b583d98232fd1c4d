// The single-strip TIFF writer of the kinds test.
#include "tests/tiff/single_strip_tiff.h"

#include <vector>

#include "tests/support/tiff_files.h"
#include "tests/tiff/kind_cases.h"

namespace {

struct Layout {
    uint16_t photometric;
    uint16_t samplesPerPixel;
    uint16_t bitsPerSample;
    bool alpha;  // the last sample is unassociated alpha
};

// None gives all zeros, so singleStripBytes answers 0 for it.
Layout layoutOf(StripKind kind) {
    switch (kind) {
        case StripKind::Grey8: return {1, 1, 8, false};
        case StripKind::Grey16: return {1, 1, 16, false};
        case StripKind::Rgb8: return {2, 3, 8, false};
        case StripKind::Rgba8: return {2, 4, 8, true};
        case StripKind::Cmyk8: return {5, 4, 8, false};
        case StripKind::None: break;
    }
    return {0, 0, 0, false};
}

// The remainders repeat the source in both directions: with a source 70 wide, x = 75 reads column
// 5. Samples lie pixel by pixel, so the pixel index is multiplied by the channel count before the
// channel is added.
uint16_t sourceSample(const PnmSamples& source, uint32_t x, uint32_t y, int32_t channel) {
    const size_t at = (size_t(y % uint32_t(source.height)) * size_t(source.width) + x % uint32_t(source.width)) *
                      size_t(source.channels);
    return source.samples[at + size_t(channel)];
}

// The pixel's stored samples, 16-bit ones little-endian.
void appendPixel(StripKind kind, const PnmSamples& colour, const PnmSamples& grey, uint32_t x, uint32_t y,
                 std::string* strip) {
    switch (kind) {
        // The cast keeps only the low byte, so the 8-bit kinds rely on sources with a maxval of at
        // most 255.
        case StripKind::Grey8: strip->push_back(char(sourceSample(colour, x, y, 0))); return;
        case StripKind::Grey16: appendLittle16(strip, sourceSample(colour, x, y, 0)); return;
        case StripKind::Rgb8:
        case StripKind::Rgba8:
            for (int32_t c = 0; c < 3; ++c) strip->push_back(char(sourceSample(colour, x, y, c)));
            if (kind == StripKind::Rgba8) strip->push_back(char(sourceSample(grey, x, y, 0)));
            return;
        case StripKind::Cmyk8:
            // Each ink is the complement of its colour: red 200 is stored as cyan 55. With black
            // at 0, taking the complement again gives the source back.
            for (int32_t c = 0; c < 3; ++c) strip->push_back(char(255 - sourceSample(colour, x, y, c)));
            strip->push_back('\0');
            return;
        case StripKind::None: return;
    }
}

}  // namespace

uint64_t singleStripBytes(const SingleStrip& strip) {
    const Layout layout = layoutOf(strip.kind);
    // The first factor is widened, so the whole product is 64-bit. Grey16 at 91 x 45 gives 91 * 45
    // * 16 / 8 = 8,190.
    return uint64_t(strip.width) * strip.height * layout.samplesPerPixel * layout.bitsPerSample / 8;
}

std::string singleStripTiffBytes(const SingleStrip& strip) {
    const Layout layout = layoutOf(strip.kind);
    PnmSamples colour, grey;
    const bool rgbSource = layout.samplesPerPixel > 1;
    const char* colourSource = rgbSource ? "rgb8.ppm" : layout.bitsPerSample == 16 ? "grey16.pgm" : "grey8.pgm";
    // The grey source is loaded for every kind, though only Rgba8 uses it, as alpha; without it no
    // strip can be made.
    if (!readPnmSamples(kindFixture(colourSource), &colour) || !readPnmSamples(kindFixture("grey8.pgm"), &grey))
        return {};

    // TIFF wants the entries in ascending tag order. The strip's offset is filled in by its index,
    // so an entry added before it means changing that index too.
    std::vector<TiffEntry> entries = {
        {256, 4, 1, strip.width},
        {257, 4, 1, strip.height},
        {258, 3, 1, layout.bitsPerSample},  // one value stands for every sample
        {259, 3, 1, 1},
        {262, 3, 1, layout.photometric},
        {273, 4, 1, 0},  // the strip's offset, set below
        {277, 3, 1, layout.samplesPerPixel},
        {278, 4, 1, strip.height},
        {279, 4, 1, uint32_t(singleStripBytes(strip))},
        {284, 3, 1, 1},
    };
    // Tag 338 is higher than the others, so appending it keeps the order and leaves the offset at
    // index 5.
    if (layout.alpha) entries.push_back({338, 3, 1, 2});
    // Counted after the alpha entry, which moves the data: header, entry count, 12 bytes per entry
    // and the next-directory link make 134 with ten entries and 146 with eleven.
    const uint32_t dataAt = 8 + 2 + uint32_t(entries.size()) * 12 + 4;
    entries[5].value = dataAt;

    std::string out = "II";
    appendLittle16(&out, 42);
    appendLittle32(&out, 8);
    appendTiffDirectory(&out, entries);
    out.reserve(out.size() + size_t(singleStripBytes(strip)));
    // Rows are appended directly behind the directory, so nothing may be written between it and
    // this loop.
    for (uint32_t y = 0; y < strip.height; ++y)
        for (uint32_t x = 0; x < strip.width; ++x) appendPixel(strip.kind, colour, grey, x, y, &out);
    return out;
}

// The source must not be empty, as its width and height are divisors here.
TestImage tiledImage(const TestImage& image, uint32_t width, uint32_t height) {
    TestImage tiled;
    tiled.width = int32_t(width);
    tiled.height = int32_t(height);
    tiled.bitsPerPixel = 24;
    tiled.rows.reserve(size_t(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Times three, because the rows are unpadded 24-bit pixels.
            const size_t at =
                (size_t(y % uint32_t(image.height)) * size_t(image.width) + x % uint32_t(image.width)) * 3;
            tiled.rows.insert(tiled.rows.end(), image.rows.begin() + long(at), image.rows.begin() + long(at) + 3);
        }
    return tiled;
}
