// Damaged and hostile forms of producer files of several layouts, made here from the committed files:
// cut short, a byte spoiled, data that never completes a row, and declared sizes far beyond the data.
// Whatever the variant, the module never crashes, releases everything, holds no more than one buffer of
// its 16 MiB limit and the windows beside it, and never reports success with pixels other than the
// file's own where those are known: a spoiled byte may leave a stream PostScript reads as other pixels
// (readhexstring skips a foreign byte; ASCII85 and Flate take most changes without an error), so there
// only what a damage is certain to cause is asserted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "tests/producers/producer_manifest.h"
#include "tests/producers/wider_reading.h"

namespace {

// One buffer at the module's 16 MiB limit, and a MiB for every filter's window and state.
constexpr int32_t kMemoryBound = (16 + 1) << 20;

struct BaseFile {
    const char* name;
    const char* dataFollows;  // the text right before the image's data (or its string's)
    bool filteredText;        // ASCIIHex or ASCII85 filters, for which a '{' is an error (not so readhexstring)
    bool geometryInText;      // "W H bits" or /Width and /Height that a size variant may rewrite
};

const BaseFile kBases[] = {
    {"pnmtops-grey.eps", "\nimage\n", false, true},  // readhexstring skips a foreign byte, as PostScript does
    {"pnmtops-rgb.eps", "\ncolorimage\n", false, true},
    {"pnmtops-grey-psfilter-rle.eps", "image } exec\n", true, true},
    {"pnmtops-rgb-flate.eps", "colorimage } exec\n", true, true},
    {"tiff2ps-rgb-lzw-2.eps", "}\nexec\n", true, true},
    {"tiff2ps-palette-2.eps", "}\nexec\n", true, true},
    {"pdftops-jpeg-level2.eps", "\npdfIm\n", true, true},
    {"gimp-rgb-level2.eps", "\ncolorimage\n", true, true},
    {"cairo-rgb.eps", "\ncairo_image\n", true, true},
    {"pyx-rgb-string.eps", "%%BeginData: 43 ASCII Lines\n", true, true},
    {"epstool-tiff4-pnmtops-rgb.eps", "\ncolorimage\n", false, false},  // offsets in its header: no resizing
};

using Bytes = std::vector<uint8_t>;

Bytes cutAt(const Bytes& bytes, size_t size) { return Bytes(bytes.begin(), bytes.begin() + int64_t(size)); }

Bytes replaced(const Bytes& bytes, size_t at, size_t count, const std::string& text) {
    Bytes out(bytes.begin(), bytes.begin() + int64_t(at));
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), bytes.begin() + int64_t(at + count), bytes.end());
    return out;
}

// Every occurrence of from as to. The texts rewritten hold a blank, which no hex or ASCII85 line of these
// files does, so the data stay as they were.
Bytes rewritten(const Bytes& bytes, const std::string& from, const std::string& to) {
    std::string text(bytes.begin(), bytes.end());
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return Bytes(text.begin(), text.end());
}

Bytes withSize(const Bytes& bytes, const std::string& width, const std::string& height) {
    Bytes out = rewritten(bytes, "37 23 ", width + " " + height + " ");
    out = rewritten(out, "/Width 37", "/Width " + width);
    return rewritten(out, "/Height 23", "/Height " + height);
}

struct Variant {
    std::string what;
    Bytes bytes;
    bool mustFail;     // the damage is certain to show: success would be wrong whatever the pixels
    bool pixelsKnown;  // a success can only be the file's own image
};

std::vector<Variant> variantsOf(const BaseFile& base, const Bytes& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    const size_t marker = text.find(base.dataFollows);
    EXPECT_NE(marker, std::string::npos) << "no data marker in " << base.name;
    const size_t data = marker == std::string::npos ? bytes.size() / 2 : marker + std::string(base.dataFollows).size();
    std::vector<Variant> variants;
    for (size_t cut :
         {size_t(0), size_t(10), data / 2, data - 1, data, data + 1, data + 9, data + (bytes.size() - data) / 3}) {
        if (cut < bytes.size()) {
            variants.push_back({"cut at " + std::to_string(cut), cutAt(bytes, cut), cut > 30 && cut < data + 40, true});
        }
    }
    // A byte no hex or ASCII85 stream may hold, and a byte of the data changed.
    variants.push_back({"a '{' in the data", replaced(bytes, data + 12, 1, "{"), base.filteredText, false});
    Bytes flipped = bytes;
    flipped[data + 40] ^= 0x5A;
    variants.push_back({"a byte of the data changed", flipped, false, false});
    // 32 MiB of blanks where the data begins: every decoder skips them, then the data is as before.
    variants.push_back(
        {"32 MiB of blanks before the data", replaced(bytes, data, 0, std::string(32 << 20, ' ')), false, true});
    // The data gone, 32 MiB of blanks in its place and nothing after: no row ever completes.
    variants.push_back({"32 MiB of blanks for data",
                        replaced(bytes, data, bytes.size() - data, std::string(32 << 20, '\n')), true, true});
    // A definition that calls itself, where PostScript would recurse until its stack overflows.
    variants.push_back(
        {"image defined as itself",
         replaced(bytes, text.find('\n') + 1, 0, "/image { image } def /colorimage { colorimage } def\n"), false,
         true});
    if (base.geometryInText) {
        for (const auto& size : {std::pair<const char*, const char*>{"2147483647", "23"},
                                 {"37", "2147483647"},
                                 {"2147483647", "2147483647"},
                                 {"100000", "100000"},
                                 {"0", "23"},
                                 {"37", "-23"},
                                 {"4294967333", "23"},
                                 {"37.5", "23"}}) {
            variants.push_back({std::string("declared ") + size.first + " x " + size.second,
                                withSize(bytes, size.first, size.second), true, true});
        }
    }
    return variants;
}

}  // namespace

TEST(HostileVariants, NeverCrashNeverWrongPixelsMemoryBounded) {
    const FilterModule pair = widerPair();
    std::vector<ProducerFile> files = producerFiles();
    for (const BaseFile& base : kBases) {
        const ProducerFile* file = nullptr;
        for (const ProducerFile& candidate : files) {
            if (candidate.name == base.name) file = &candidate;
        }
        HeldImage expected;
        if (file == nullptr || !readHeldImage(fileBytes(producerFolder() + "/" + file->expectedImage), &expected)) {
            ADD_FAILURE() << base.name << " is not in the manifest or has no expected image";
            continue;
        }
        expected = asColour(expected);
        for (const Variant& variant : variantsOf(base, fileBytes(producerFolder() + "/" + base.name))) {
            SCOPED_TRACE(std::string(base.name) + ": " + variant.what);
            const Reading reading = readFile(pair, variant.bytes, true);
            EXPECT_TRUE(reading.releasedAll);
            EXPECT_LE(reading.peakBytes, kMemoryBound);
            if (variant.mustFail) {
                EXPECT_NE(reading.loadResult, ResultSuccess);
            }
            // A binary-header file whose PostScript image fails may give its TIFF preview instead, as it
            // would without the wider reading: another picture, but the file's own.
            const bool preview = reading.info.format == FormatEpsPreview;
            if (reading.loadResult != ResultSuccess || !variant.pixelsKnown || preview) continue;
            EXPECT_EQ(reading.info.width, expected.width);
            EXPECT_EQ(reading.info.height, expected.height);
            EXPECT_EQ(firstDifference(expected, reading.image, file->tolerance), -1) << "success with other pixels";
        }
    }
}
