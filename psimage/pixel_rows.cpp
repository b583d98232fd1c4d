// The bitmap a plan gives and the rows turned into it, through one table per component.
#include "psimage/pixel_rows.h"

#include "filter/result_codes.h"
#include "kernel/kernel_services.h"

namespace {

// Decode's range for one component over a common denominator.
struct Range {
    // Both ends are numerators over the shared denominator, so the arithmetic on them stays in
    // integers. An inverted Decode simply has low above high.
    int64_t low;
    int64_t high;
    int64_t denominator;
};

// The Decode array holds a low and high pair per component. Both are brought to the larger
// denominator, which is exact when the smaller one divides it, as powers of ten do: 0.5 and 1,
// held as 5/10 and 1/1, become 5 and 10 over 10.
Range rangeOf(const ImagePlan* plan, int32_t component) {
    const PsNumber a = plan->decode[2 * component];
    const PsNumber b = plan->decode[2 * component + 1];
    const int64_t d = a.denominator > b.denominator ? a.denominator : b.denominator;
    return {a.numerator * (d / a.denominator), b.numerator * (d / b.denominator), d};
}

// The decoded value of sample s of maxSample, times scale, rounded to nearest and clamped to 0..top.
int64_t scaledSample(const Range& r, int64_t s, int64_t maxSample, int64_t scale, int64_t top) {
    // Multiplying through by maxSample puts off the division until the end. For a 4-bit sample 5
    // with range 0..1 and scale 255, this is 1275 over 15, which gives 85.
    const int64_t numerator = (r.low * maxSample + s * (r.high - r.low)) * scale;
    const int64_t denominator = r.denominator * maxSample;
    // Values at or below zero leave here, so the division below sees a positive numerator, where
    // adding half the denominator and truncating rounds to nearest.
    if (numerator <= 0) return 0;
    const int64_t v = (2 * numerator + denominator) / (2 * denominator);
    return v > top ? top : v;
}

// True when every sample's decoded value is exactly a level of a palette of levels + 1 steps.
bool fallsOnLevels(const Range& r, int64_t maxSample, int64_t levels) {
    // A 2-bit sample over 0..1 with 15 levels lands on 0, 5, 10 and 15 and passes. A 1-bit sample
    // over 0..0.5 with one level would need level one half, so it fails and the caller takes 8
    // bits.
    for (int64_t s = 0; s <= maxSample; ++s) {
        const int64_t numerator = (r.low * maxSample + s * (r.high - r.low)) * levels;
        const int64_t denominator = r.denominator * maxSample;
        if (numerator < 0 || numerator % denominator != 0 || numerator / denominator > levels) return false;
    }
    return true;
}

void greyPalette(PixelLayout* layout, int32_t count) {
    layout->paletteCount = count;
    for (int32_t i = 0; i < count; ++i) {
        // The count must be at least 2, because count - 1 divides. Two entries give 0 and 255,
        // sixteen give steps of 17.
        const uint8_t grey = uint8_t(i * 255 / (count - 1));
        layout->palette[4 * i] = layout->palette[4 * i + 1] = layout->palette[4 * i + 2] = grey;
        layout->palette[4 * i + 3] = 0;
    }
}

// The host converts CMYK as PostScript does: each colour is 1 - min(1, its ink + black).
uint8_t inkToColour(uint8_t ink, uint8_t black) {
    // The sum can reach 510, so it is capped before it is narrowed to a byte: ink 100 with black
    // 50 leaves 105, ink 200 with black 100 leaves 0.
    const uint32_t total = uint32_t(ink) + black;
    return uint8_t(total >= 255 ? 0 : 255 - total);
}

void lookupPalette(const ImagePlan* plan, PixelLayout* layout, int32_t count) {
    layout->paletteCount = count;
    for (int32_t i = 0; i < count; ++i) {
        // Entries lie back to back, 4, 3 or 1 bytes each by base colour, so the lookup must hold
        // count whole entries.
        const uint8_t* e = plan->lookup + i * (plan->base == ColourKind::Cmyk  ? 4
                                               : plan->base == ColourKind::Rgb ? 3
                                                                               : 1);
        uint8_t red = e[0], green = e[0], blue = e[0];
        if (plan->base == ColourKind::Rgb) {
            green = e[1];
            blue = e[2];
        } else if (plan->base == ColourKind::Cmyk) {
            red = inkToColour(e[0], e[3]);
            green = inkToColour(e[1], e[3]);
            blue = inkToColour(e[2], e[3]);
        }
        layout->palette[4 * i] = blue;
        layout->palette[4 * i + 1] = green;
        layout->palette[4 * i + 2] = red;
        layout->palette[4 * i + 3] = 0;
    }
}

// Two-bit indices widen to 4, as the layout has no 2-bit depth.
int32_t indexDepthFor(int32_t bits) { return bits == 1 ? 1 : bits <= 4 ? 4 : 8; }

uint32_t sampleAt(const uint8_t* row, uint64_t index, int32_t bits) {
    switch (bits) {
        case 8: return row[index];
        case 16: return uint32_t(row[2 * index]) << 8 | row[2 * index + 1];
        case 12: {
            // Two samples share three bytes. An even index starts on a byte and takes the upper 12
            // bits of the pair; an odd one starts mid-byte and takes the lower 12.
            const uint64_t bit = index * 12;
            const uint32_t pair = uint32_t(row[bit / 8]) << 8 | row[bit / 8 + 1];
            return (bit % 8) == 0 ? pair >> 4 : pair & 0xFFF;
        }
        default: {
            // Works for widths that divide 8, where no sample crosses a byte. Index 5 at 2 bits is
            // bit 10: byte 1, shifted right by 4.
            const uint64_t bit = index * uint64_t(bits);
            return (row[bit / 8] >> (8 - bits - int32_t(bit % 8))) & ((1u << bits) - 1);
        }
    }
}

}  // namespace

bool pixelLayoutFor(const ImagePlan* plan, PixelLayout* layout) {
    *layout = PixelLayout{};
    const int64_t maxSample = (int64_t(1) << plan->bitsPerComponent) - 1;
    switch (plan->colour) {
        case ColourKind::Mask:
            layout->bitsPerPixel = 1;
            greyPalette(layout, 2);
            break;
        case ColourKind::Gray: {
            const Range r = rangeOf(plan, 0);
            const int32_t bits = plan->bitsPerComponent;
            // A shallow depth is kept only if the grey palette can show each decoded value
            // exactly; otherwise 8 bits hold the rounded level.
            if (bits == 1 && fallsOnLevels(r, maxSample, 1)) {
                layout->bitsPerPixel = 1;
            } else if ((bits == 2 || bits == 4) && fallsOnLevels(r, maxSample, 15)) {
                layout->bitsPerPixel = 4;
            } else {
                layout->bitsPerPixel = 8;
            }
            greyPalette(layout, 1 << layout->bitsPerPixel);
            break;
        }
        case ColourKind::Indexed: {
            if (plan->bitsPerComponent > 8) return false;
            const Range r = rangeOf(plan, 0);
            layout->bitsPerPixel = indexDepthFor(plan->bitsPerComponent);
            // Indices a Decode array carries past the bitmap's depth need the 8-bit kind.
            const int64_t top = plan->hival;
            // Indices are clamped to hival before the test. With 2-bit samples, Decode 0..255 and
            // hival 20, sample 1 decodes to 85, clamps to 20 and no longer fits in 4 bits.
            for (int64_t s = 0; s <= maxSample; ++s) {
                if (scaledSample(r, s, maxSample, 1, top) >= (int64_t(1) << layout->bitsPerPixel))
                    layout->bitsPerPixel = 8;
            }
            const int32_t slots = 1 << layout->bitsPerPixel;
            // The lookup may have more entries than the depth can address; the surplus is dropped,
            // since the loop above showed no index reaches it.
            lookupPalette(plan, layout, plan->hival + 1 < slots ? plan->hival + 1 : slots);
            break;
        }
        case ColourKind::Rgb: layout->bitsPerPixel = 24; break;
        case ColourKind::Cmyk: layout->bitsPerPixel = 32; break;
    }
    layout->bytesPerRow = (uint64_t(plan->width) * uint64_t(layout->bitsPerPixel) + 7) / 8;
    return true;
}

int32_t startPixelConverter(PixelConverter* c, const ImagePlan* plan) {
    *c = PixelConverter{};
    // The plan is kept by pointer and read again for each row, so it must outlive the converter.
    c->plan = plan;
    if (!pixelLayoutFor(plan, &c->layout)) return ResultBadFormat;
    const int64_t maxSample = (int64_t(1) << plan->bitsPerComponent) - 1;
    c->tableSize = uint32_t(maxSample + 1);
    // The tables sit one after another, component k starting at k * tableSize. The caller gives
    // the block back through releasePixelConverter.
    c->tables = static_cast<uint8_t*>(KernelAlloc(c->tableSize * uint32_t(plan->components)));
    if (c->tables == nullptr) return ResultNoMemory;
    // Samples from several sources arrive as separate planes and must be interleaved, so they
    // can't be copied straight through.
    bool identity = plan->sourceCount == 1;
    for (int32_t k = 0; k < plan->components; ++k) {
        const Range r = rangeOf(plan, k);
        uint8_t* table = c->tables + uint32_t(k) * c->tableSize;
        for (int64_t s = 0; s <= maxSample; ++s) {
            int64_t v = 0;
            switch (plan->colour) {
                case ColourKind::Mask: {
                    // Painted samples become palette entry 0, black, and the rest entry 1, white.
                    const bool painted = (s == 1) == plan->maskPaintsOnes;
                    v = painted ? 0 : 1;
                    break;
                }
                case ColourKind::Indexed: v = scaledSample(r, s, maxSample, 1, plan->hival); break;
                case ColourKind::Gray:
                    v = c->layout.bitsPerPixel == 8 ? scaledSample(r, s, maxSample, 255, 255)
                                                    : scaledSample(r, s, maxSample, (1 << c->layout.bitsPerPixel) - 1,
                                                                   (1 << c->layout.bitsPerPixel) - 1);
                    break;
                default: v = scaledSample(r, s, maxSample, 255, 255); break;
            }
            table[s] = uint8_t(v);
            // Unchanged values alone don't permit a plain copy: 2-bit indices may map to
            // themselves yet still need repacking at 4 bits, hence the depth test after the loops.
            if (v != s) identity = false;
        }
    }
    // Samples at the bitmap's own depth whose table changes nothing are handed over as they came.
    identity = identity && plan->bitsPerComponent * plan->components == c->layout.bitsPerPixel;
    c->identity = identity;
    return ResultSuccess;
}

void releasePixelConverter(PixelConverter* c) {
    if (c->tables != nullptr) KernelFree(c->tables);
    // Clearing the pointer makes a second release harmless.
    c->tables = nullptr;
}

void convertRow(const PixelConverter* c, const uint8_t* samples, uint32_t planeRowBytes, uint8_t* out) {
    const ImagePlan* plan = c->plan;
    const uint64_t width = uint64_t(plan->width);
    if (c->identity) {
        for (uint64_t i = 0; i < c->layout.bytesPerRow; ++i) out[i] = samples[i];
        return;
    }
    const int32_t components = plan->components;
    const int32_t bits = plan->bitsPerComponent;
    const bool planar = plan->sourceCount > 1;
    const int32_t depth = c->layout.bitsPerPixel;
    if (depth >= 8) {
        const uint32_t bytes = uint32_t(depth / 8);
        for (uint64_t x = 0; x < width; ++x) {
            for (int32_t k = 0; k < components; ++k) {
                // Planar rows hold one plane per component, planeRowBytes apart, all indexed by x.
                // Interleaved samples are counted across components, so component 2 of pixel 4 in
                // RGB is sample 14.
                const uint32_t s = planar ? sampleAt(samples + uint32_t(k) * planeRowBytes, x, bits)
                                          : sampleAt(samples, x * uint64_t(components) + uint64_t(k), bits);
                out[x * bytes + uint64_t(k)] = c->tables[uint32_t(k) * c->tableSize + s];
            }
        }
        return;
    }
    // One component packed at 1 or 4 bits, first pixel in the high bits.
    for (uint64_t i = 0; i < c->layout.bytesPerRow; ++i) out[i] = 0;
    for (uint64_t x = 0; x < width; ++x) {
        const uint32_t v = c->tables[sampleAt(samples, x, bits)];
        const uint64_t bit = x * uint64_t(depth);
        // At depth 4, pixel 0 shifts by 4 into the high half of the byte and pixel 1 by 0 into the
        // low half.
        out[bit / 8] |= uint8_t(v << (8 - depth - int32_t(bit % 8)));
    }
}
