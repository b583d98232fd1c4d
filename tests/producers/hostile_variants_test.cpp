// Damaged and hostile forms of producer files of several layouts, made here from the committed files:
// cut short, a byte spoiled, data that never completes a row, and declared sizes far beyond the data.
// Whatever the variant, the module never crashes, releases everything, holds no more than one buffer of
// its 16 MiB limit and the windows beside it, and never reports success with pixels other than the
// file's own.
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
    bool textData;            // hex or ASCII85 data, in which a '{' is a damage any reader must see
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

// Every occurrence of from, in the text outside the data, as to.
Bytes rewritten(const Bytes& bytes, size_t dataStart, const std::string& from, const std::string& to) {
    std::string text(bytes.begin(), bytes.end());
    for (size_t at = text.find(from); at != std::string::npos && at < dataStart; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return Bytes(text.begin(), text.end());
}

Bytes withSize(const Bytes& bytes, size_t dataStart, const std::string& width, const std::string& height) {
    Bytes out = rewritten(bytes, dataStart, "37 23 ", width + " " + height + " ");
    out = rewritten(out, dataStart, "/Width 37", "/Width " + width);
    return rewritten(out, dataStart, "/Height 23", "/Height " + height);
}

struct Variant {
    std::string what;
    Bytes bytes;
    bool mustFail;  // the damage is certain to show: success would be wrong whatever the pixels
};

std::vector<Variant> variantsOf(const BaseFile& base, const Bytes& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    const size_t marker = text.find(base.dataFollows);
    EXPECT_NE(marker, std::string::npos) << "no data marker in " << base.name;
    const size_t data = marker == std::string::npos ? bytes.size() / 2 : marker + std::string(base.dataFollows).size();
    std::vector<Variant> variants;
    for (size_t cut : {size_t(0), size_t(10), data / 2, data - 1, data, data + 1, data + 9, data + (bytes.size() - data) / 3}) {
        if (cut < bytes.size()) variants.push_back({"cut at " + std::to_string(cut), cutAt(bytes, cut), cut > 30 && cut < data + 40});
    }
    // A byte no hex or ASCII85 stream may hold; in binary data a byte changed.
    variants.push_back({"a '{' in the data", replaced(bytes, data + 12, 1, "{"), base.textData});
    Bytes flipped = bytes;
    flipped[data + 40] ^= 0x5A;
    variants.push_back({"a byte of the data changed", flipped, false});
    // 32 MiB of blanks where the data begins: every decoder skips them, then the data is as before.
    variants.push_back({"32 MiB of blanks before the data", replaced(bytes, data, 0, std::string(32 << 20, ' ')), false});
    // The data gone, 32 MiB of blanks in its place and nothing after: no row ever completes.
    variants.push_back({"32 MiB of blanks for data", replaced(bytes, data, bytes.size() - data, std::string(32 << 20, '\n')), true});
    // A definition that calls itself, where PostScript would recurse until its stack overflows.
    variants.push_back({"image defined as itself", replaced(bytes, text.find('\n') + 1, 0, "/image { image } def /colorimage { colorimage } def\n"), false});
    if (base.geometryInText) {
        for (const auto& size : {std::pair<const char*, const char*>{"2147483647", "23"}, {"37", "2147483647"},
                                 {"2147483647", "2147483647"}, {"100000", "100000"}, {"0", "23"}, {"37", "-23"},
                                 {"4294967333", "23"}, {"37.5", "23"}}) {
            variants.push_back({std::string("declared ") + size.first + " x " + size.second,
                                withSize(bytes, data, size.first, size.second), true});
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
        ASSERT_NE(file, nullptr) << base.name << " is not in the manifest";
        HeldImage expected;
        ASSERT_TRUE(readHeldImage(fileBytes(producerFolder() + "/" + file->expectedImage), &expected)) << base.name;
        expected = asColour(expected);
        for (const Variant& variant : variantsOf(base, fileBytes(producerFolder() + "/" + base.name))) {
            SCOPED_TRACE(std::string(base.name) + ": " + variant.what);
            const Reading reading = readFile(pair, variant.bytes, true);
            EXPECT_TRUE(reading.releasedAll);
            EXPECT_LE(reading.peakBytes, kMemoryBound);
            if (variant.mustFail) {
                EXPECT_NE(reading.loadResult, ResultSuccess);
            }
            if (reading.loadResult == ResultSuccess && reading.infoResult == ResultSuccess &&
                reading.info.width == expected.width && reading.info.height == expected.height) {
                EXPECT_EQ(firstDifference(expected, reading.image, file->tolerance), -1) << "success with other pixels";
            } else if (reading.loadResult == ResultSuccess) {
                ADD_FAILURE() << "success with another size: " << reading.info.width << " x " << reading.info.height;
            }
        }
    }
}
