// The single-strip TIFF writer of the kinds test.
#include "tests/tiff/single_strip_tiff.h"

#include <vector>

#include "tests/tiff/kind_cases.h"

namespace {

struct Layout {
    uint16_t photometric;
    uint16_t samplesPerPixel;
    uint16_t bitsPerSample;
    bool alpha;  // the last sample is unassociated alpha
};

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

void put16(std::string* out, uint16_t v) { out->append({char(v & 0xFF), char(v >> 8)}); }
void put32(std::string* out, uint32_t v) {
    put16(out, uint16_t(v & 0xFFFF));
    put16(out, uint16_t(v >> 16));
}

uint16_t sourceSample(const PnmSamples& source, uint32_t x, uint32_t y, int32_t channel) {
    const size_t at = (size_t(y % uint32_t(source.height)) * size_t(source.width) + x % uint32_t(source.width)) *
                      size_t(source.channels);
    return source.samples[at + size_t(channel)];
}

// The pixel's stored samples, 16-bit ones little-endian.
void appendPixel(StripKind kind, const PnmSamples& colour, const PnmSamples& grey, uint32_t x, uint32_t y,
                 std::string* strip) {
    switch (kind) {
    case StripKind::Grey8: strip->push_back(char(sourceSample(colour, x, y, 0))); return;
    case StripKind::Grey16: put16(strip, sourceSample(colour, x, y, 0)); return;
    case StripKind::Rgb8:
    case StripKind::Rgba8:
        for (int32_t c = 0; c < 3; ++c) strip->push_back(char(sourceSample(colour, x, y, c)));
        if (kind == StripKind::Rgba8) strip->push_back(char(sourceSample(grey, x, y, 0)));
        return;
    case StripKind::Cmyk8:
        for (int32_t c = 0; c < 3; ++c) strip->push_back(char(255 - sourceSample(colour, x, y, c)));
        strip->push_back('\0');
        return;
    case StripKind::None: return;
    }
}

struct Entry {
    uint16_t tag;
    uint16_t type;  // 3 short, 4 long
    uint32_t count;
    uint32_t value;  // the value itself, or the offset of the values when they take more than 4 bytes
};

}  // namespace

uint64_t singleStripBytes(const SingleStrip& strip) {
    const Layout layout = layoutOf(strip.kind);
    return uint64_t(strip.width) * strip.height * layout.samplesPerPixel * layout.bitsPerSample / 8;
}

std::string singleStripTiffBytes(const SingleStrip& strip) {
    const Layout layout = layoutOf(strip.kind);
    PnmSamples colour, grey;
    const bool rgbSource = layout.samplesPerPixel > 1;
    const char* colourSource = rgbSource ? "rgb8.ppm" : layout.bitsPerSample == 16 ? "grey16.pgm" : "grey8.pgm";
    if (!readPnmSamples(kindFixture(colourSource), &colour) || !readPnmSamples(kindFixture("grey8.pgm"), &grey))
        return {};

    std::vector<Entry> entries = {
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
    if (layout.alpha) entries.push_back({338, 3, 1, 2});
    const uint32_t dataAt = 8 + 2 + uint32_t(entries.size()) * 12 + 4;
    entries[5].value = dataAt;

    std::string out = "II*";
    out.push_back('\0');
    put32(&out, 8);
    put16(&out, uint16_t(entries.size()));
    for (const Entry& entry : entries) {
        put16(&out, entry.tag);
        put16(&out, entry.type);
        put32(&out, entry.count);
        // A short sits in the first two bytes of the value field.
        if (entry.type == 3) {
            put16(&out, uint16_t(entry.value));
            put16(&out, 0);
        } else {
            put32(&out, entry.value);
        }
    }
    put32(&out, 0);
    out.reserve(out.size() + size_t(singleStripBytes(strip)));
    for (uint32_t y = 0; y < strip.height; ++y)
        for (uint32_t x = 0; x < strip.width; ++x) appendPixel(strip.kind, colour, grey, x, y, &out);
    return out;
}

RgbImage tiledImage(const RgbImage& image, uint32_t width, uint32_t height) {
    RgbImage tiled;
    tiled.width = int32_t(width);
    tiled.height = int32_t(height);
    tiled.rgb.reserve(size_t(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = (size_t(y % uint32_t(image.height)) * size_t(image.width) + x % uint32_t(image.width)) * 3;
            tiled.rgb.insert(tiled.rgb.end(), image.rgb.begin() + long(at), image.rgb.begin() + long(at) + 3);
        }
    return tiled;
}
