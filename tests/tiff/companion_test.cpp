// The companion TIFF filter through its two exports, on files made by open tools (the fixtures folder)
// and by the test's own writer: what fltInfo reports, that fltLoad hands over exactly the source pixels
// with the EPS loader's row flags and palettes, and that every refusal is clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "filter/result_codes.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "tests/support/tiff_files.h"
#include "tests/tiff/companion_host.h"

namespace {

std::string fixture(const std::string& name) { return std::string(ZP_TIFF_FIXTURES) + "/" + name; }

int32_t rowBytesOf(const FltFileInfo& info) { return (info.width * info.bitsPerPixel + 7) / 8; }

class CompanionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(companion().load, nullptr) << "ZPTIF80N.DLL or its exports missing"; }
    void TearDown() override {
        expectNothingHeld(before_);
        EXPECT_EQ(KernelTestLiveBitmaps(), bitmaps_);
        EXPECT_EQ(KernelTestLivePalettes(), palettes_);
    }
    FailureControlsOff controlsOff_;
    KernelSnapshot before_;
    int32_t bitmaps_ = KernelTestLiveBitmaps();
    int32_t palettes_ = KernelTestLivePalettes();
};

void expectRowSequence(const LoadedImage& loaded, int32_t height, const std::string& name) {
    ASSERT_EQ(int32_t(loaded.rows.size()), height) << name;
    for (int32_t r = 0; r < height; ++r) {
        const int32_t flags = 3 + (r == 0 ? 4 : 0) + (r == height - 1 ? 8 : 0);
        EXPECT_EQ(loaded.rows[size_t(r)].flags, flags) << name << " row " << r;
        EXPECT_EQ(loaded.rows[size_t(r)].index, r) << name;
        EXPECT_EQ(loaded.rows[size_t(r)].count, 1) << name;
    }
}

// The bits after the last pixel of 1- and 4-bit rows are delivered as zeros.
void expectCleanPadding(const LoadedImage& loaded, const FltFileInfo& info, const std::string& name) {
    const int32_t usedBits = info.width * info.bitsPerPixel % 8;
    if (usedBits == 0) return;
    for (const DeliveredRow& row : loaded.rows)
        EXPECT_EQ(row.bytes.back() & (0xFF >> usedBits), 0) << name << " row " << row.index;
}

void expectGreyRamp(const LoadedImage& loaded, int32_t entries, const std::string& name) {
    ASSERT_EQ(loaded.palette.size(), size_t(entries) * 4) << name;
    for (int32_t i = 0; i < entries; ++i) {
        const uint8_t grey = uint8_t(i * (255 / (entries - 1)));
        const uint8_t expected[4] = {grey, grey, grey, 0};
        EXPECT_EQ(std::memcmp(&loaded.palette[size_t(i) * 4], expected, 4), 0) << name << " entry " << i;
    }
}

struct FixtureCase {
    const char* tiff;
    const char* source;  // the PNM image it was made from
    int32_t bitsPerPixel;
    const char* compression;
    int32_t paletteEntries;  // 0 for 24 bits
    bool grey;
};

const FixtureCase kFixtureCases[] = {
    {"grey8-none.tif", "grey8.pgm", 8, "None", 256, true},
    {"grey8-lzw.tif", "grey8.pgm", 8, "LZW", 256, true},
    {"grey8-packbits.tif", "grey8.pgm", 8, "PackBits", 256, true},
    {"grey8-zip.tif", "grey8.pgm", 8, "Deflate", 256, true},
    {"grey8-miniswhite.tif", "grey8.pgm", 8, "None", 256, true},
    {"grey4-none.tif", "grey4.pgm", 4, "None", 16, true},
    {"bilevel-none.tif", "bilevel.pbm", 1, "None", 2, true},
    {"bilevel-miniswhite-packbits.tif", "bilevel.pbm", 1, "PackBits", 2, true},
    {"bilevel-g4.tif", "bilevel.pbm", 1, "CCITT G4", 2, true},
    {"bilevel-lsbfirst.tif", "bilevel.pbm", 1, "None", 2, true},
    {"rgb-none.tif", "rgb.ppm", 24, "None", 0, false},
    {"rgb-lzw.tif", "rgb.ppm", 24, "LZW", 0, false},
    {"rgb-packbits.tif", "rgb.ppm", 24, "PackBits", 0, false},
    {"rgb-tiled.tif", "rgb.ppm", 24, "None", 0, false},
    {"palette8-lzw.tif", "palette.ppm", 8, "LZW", 256, false},
    {"palette4-none.tif", "palette.ppm", 4, "None", 16, false},
};

TEST_F(CompanionTest, DescribesAndLoadsEachFixtureExactly) {
    for (const FixtureCase& c : kFixtureCases) {
        TestImage source;
        ASSERT_TRUE(readPnmAsRgb(fixture(c.source), &source)) << c.source;
        FltFileInfo info;
        bool handleLeftOpen = false;
        ASSERT_EQ(describeFile(fixture(c.tiff), &info, &handleLeftOpen), ResultSuccess) << c.tiff;
        EXPECT_TRUE(handleLeftOpen) << c.tiff;
        EXPECT_EQ(info.format, 0) << c.tiff << ": the module sets the format, not the companion";
        EXPECT_EQ(info.width, source.width) << c.tiff;
        EXPECT_EQ(info.height, source.height) << c.tiff;
        EXPECT_EQ(info.bitsPerPixel, c.bitsPerPixel) << c.tiff;
        EXPECT_EQ(info.imageSize, uint32_t((source.width * c.bitsPerPixel + 31) / 32 * 4 * source.height)) << c.tiff;
        EXPECT_STREQ(info.compression, c.compression) << c.tiff;

        const LoadedImage loaded = hostLoad(fixture(c.tiff), rowBytesOf(info));
        ASSERT_EQ(loaded.result, ResultSuccess) << c.tiff;
        expectRowSequence(loaded, info.height, c.tiff);
        expectCleanPadding(loaded, info, c.tiff);
        EXPECT_TRUE(loaded.bitmapSetUp) << c.tiff;
        EXPECT_EQ(loaded.bitmap.rowOrder, 0) << c.tiff;
        EXPECT_EQ(loaded.bitmap.mode, 1) << c.tiff;
        EXPECT_EQ(loaded.bitmap.paletteCount, c.paletteEntries) << c.tiff;
        EXPECT_EQ(loaded.palette.size(), size_t(c.paletteEntries) * 4) << c.tiff;
        if (c.grey) expectGreyRamp(loaded, c.paletteEntries, c.tiff);
        const TestImage delivered = deliveredAsRgb(loaded, info.width, info.bitsPerPixel);
        EXPECT_EQ(delivered.rows, source.rows) << c.tiff;
    }
}

// Files in every kind the companion must not claim: fltInfo 0, fltLoad -9, the bitmap untouched.
struct RefusedCase {
    const char* name;
    std::string bytes;
};

std::vector<RefusedCase> refusedCases() {
    TinyTiff twelveBit;
    twelveBit.bitsPerSample = 12;
    TinyTiff cmykOneSample;
    cmykOneSample.photometric = 5;
    TinyTiff oldJpeg;
    oldJpeg.compression = 6;
    TinyTiff tooLarge;  // 8 GiB of pixels: the size does not fit in 32 bits
    tooLarge.width = 0x10000;
    tooLarge.height = 0x20000;
    TinyTiff widest;  // wider than a signed 32-bit width can say
    widest.width = 0xFFFFFFFFu;
    widest.height = 1;
    // A few bytes of compressed data could claim these; every strip is listed and inside the file.
    TinyTiff wideRow;  // one row of 17 MB
    wideRow.width = 17000000;
    wideRow.height = 1;
    wideRow.compression = 32773;
    TinyTiff tallStrip;  // rows of 8 KiB, but one strip of 2049 of them passes 16 MiB
    tallStrip.width = 8192;
    tallStrip.height = 2049;
    tallStrip.rowsPerStrip = 2049;
    tallStrip.compression = 32773;
    const TinyTiff small;
    const std::string whole = tinyTiffBytes(small);
    TinyTiff empty;
    empty.width = 0;
    return {
        {"12-bit grey", tinyTiffBytes(twelveBit)},
        {"one-sample separated", tinyTiffBytes(cmykOneSample)},
        {"old JPEG compression code", tinyTiffBytes(oldJpeg)},
        {"size beyond 32 bits", tinyTiffBytes(tooLarge)},
        {"width beyond 31 bits", tinyTiffBytes(widest)},
        {"row wider than 16 MiB", tinyTiffBytes(wideRow)},
        {"strip larger than 16 MiB", tinyTiffBytes(tallStrip)},
        {"zero width", tinyTiffBytes(empty)},
        {"strips past the end of the file", whole.substr(0, tinyTiffDataOffset(small) + 3 * 7 + 4)},
        {"tiles of 16-bit big-endian samples", readFileBytes(fixture("kinds/grey16-bigendian-tiled.tif"))},
        {"empty file", ""},
        {"signature alone", std::string("II*\0", 4)},
        {"directory beyond the end", std::string("MM\0*\x7F\0\0\0", 8)},
        {"PostScript text", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 7 5\n"},
        {"header of a TIFF, then noise", std::string("II*\0\x08\0\0\0", 8) + std::string(300, '\xA5')},
    };
}

TEST_F(CompanionTest, RefusesWhatItCannotDecodeExactly) {
    for (const RefusedCase& c : refusedCases()) {
        TempFile file(".tif");
        writeFileBytes(file.path(), c.bytes);
        FltFileInfo info;
        EXPECT_EQ(describeFile(file.path(), &info), ResultNotRecognized) << c.name;
        const LoadedImage loaded = hostLoad(file.path(), 1);
        EXPECT_EQ(loaded.result, ResultBadFormat) << c.name;
        EXPECT_TRUE(loaded.rows.empty()) << c.name;
        EXPECT_FALSE(loaded.bitmapSetUp) << c.name;
        EXPECT_EQ(loaded.bitmap.paletteCount, 0) << c.name;
        EXPECT_EQ(loaded.bitmap.rowOrder, kRowOrderBottomUp) << c.name;
    }
}

TEST_F(CompanionTest, MissingFileIsAnOpenError) {
    TempFile missing(".tif");
    EXPECT_EQ(hostLoad(missing.path(), 1).result, ResultOpenError);
}

// A strip whose data is damaged gives none of its rows on either target: the rows of the strips before
// it arrive intact, then the load reports a read error.
TEST_F(CompanionTest, DamagedStripIsAReadErrorAfterTheStripsBefore) {
    TinyTiff tiff;
    tiff.width = 4;
    tiff.height = 6;
    tiff.rowsPerStrip = 2;
    tiff.compression = 32773;  // PackBits: a literal run of four bytes is 3 and the four bytes
    tiff.strips = {std::string("\x03\x00\x01\x02\x03\x03\x04\x05\x06\x07", 10),
                   std::string("\x03\x08\x09\x0A\x0B\x03\x0C\x0D\x0E\x0F", 10),
                   std::string("\x03\x10\x11\x12\x13\x03\x14", 7)};  // the second run cut short
    TempFile file(".tif");
    writeFileBytes(file.path(), tinyTiffBytes(tiff));
    FltFileInfo info;
    ASSERT_EQ(describeFile(file.path(), &info), ResultSuccess);
    const LoadedImage loaded = hostLoad(file.path(), rowBytesOf(info));
    EXPECT_EQ(loaded.result, ResultReadError);
    ASSERT_EQ(loaded.rows.size(), 4u);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(loaded.rows[size_t(r)].bytes[size_t(x)], r * 4 + x);
}

// Where entry tag of a little-endian file's first directory sits, and its 16- or 32-bit values.
size_t entryAt(const std::string& tiff, uint16_t tag) {
    const auto word = [&tiff](size_t at, int bytes) {
        uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i) value = value << 8 | uint8_t(tiff[at + size_t(i)]);
        return value;
    };
    const size_t directory = word(4, 4);
    for (size_t i = 0, count = word(directory, 2); i < count; ++i) {
        const size_t at = directory + 2 + i * 12;
        if (word(at, 2) == tag) return at;
    }
    return 0;
}

void put16(std::string* tiff, size_t at, uint16_t value) {
    (*tiff)[at] = char(value & 0xFF);
    (*tiff)[at + 1] = char(value >> 8);
}

// A JPEG strip that cannot be decoded gives none of its rows on every target, the strips before it
// arriving whole. The RGB-photometric rose decodes to the same samples everywhere; its strips hold 8 rows,
// and its byte counts are 16-bit.
TEST_F(CompanionTest, DamagedJpegStripIsAReadErrorAfterTheStripsBefore) {
    const std::string source = readFileBytes(fixture("kinds/rgb8-jpeg-rgb-rose-strips.tif"));
    const auto value32 = [&source](size_t at) {
        return uint32_t(uint8_t(source[at])) | uint32_t(uint8_t(source[at + 1])) << 8 |
               uint32_t(uint8_t(source[at + 2])) << 16 | uint32_t(uint8_t(source[at + 3])) << 24;
    };
    const size_t countsAt = value32(entryAt(source, 279) + 8);
    const uint32_t thirdStripAt = value32(value32(entryAt(source, 273) + 8) + 8);
    std::string cut = source;
    put16(&cut, countsAt + 4, 20);
    std::string noTables = source;
    put16(&noTables, entryAt(source, 347), 348);  // an unknown tag now
    std::string badMarkers = source;
    for (uint32_t i = thirdStripAt + 2; i < thirdStripAt + 40; ++i) badMarkers[i] = char(~badMarkers[i]);
    const struct {
        const char* name;
        std::string bytes;
        size_t rowsBefore;
    } cases[] = {
        {"third strip cut to 20 bytes", cut, 16},
        {"third strip's segments damaged", badMarkers, 16},
        {"no JPEGTables: no strip has its Huffman tables", noTables, 0},
    };
    TestImage expected;
    ASSERT_TRUE(readPnmAsRgb(fixture("kinds/rgb8-jpeg-rgb-rose-strips.ppm"), &expected));
    for (const auto& c : cases) {
        TempFile file(".tif");
        writeFileBytes(file.path(), c.bytes);
        FltFileInfo info;
        ASSERT_EQ(describeFile(file.path(), &info), ResultSuccess) << c.name;
        const LoadedImage loaded = hostLoad(file.path(), rowBytesOf(info));
        EXPECT_EQ(loaded.result, ResultReadError) << c.name;
        ASSERT_EQ(loaded.rows.size(), c.rowsBefore) << c.name;
        const std::vector<uint8_t> delivered = deliveredAsRgb(loaded, info.width, info.bitsPerPixel).rows;
        EXPECT_TRUE(std::equal(delivered.begin(), delivered.end(), expected.rows.begin())) << c.name;
    }
}

// Strip data at the edges of what libtiff reads, in 2-bit grey (which Windows reads with the companion's
// own strip decoder): both targets read it, or refuse it, alike.
struct EdgeStripCase {
    const char* name;
    uint16_t compression;
    std::string strip;
    int32_t result;
    std::vector<uint8_t> row;  // 8-bit grey on true levels
};

TEST_F(CompanionTest, StripDataAtTheEdgesIsReadAsLibtiffReadsIt) {
    const EdgeStripCase cases[] = {
        {"PackBits literal run past the row", 32773, std::string("\x05\xAB", 2), ResultSuccess, {170, 170, 170, 255}},
        {"PackBits repeat run past the row", 32773, std::string("\xFB\x1B", 2), ResultSuccess, {0, 85, 170, 255}},
        {"LZW from a clear code", 5, std::string("\x80\x06\xE0\x20", 4), ResultSuccess, {0, 85, 170, 255}},
        {"LZW without a leading clear code", 5, std::string("\x0D\xC0\x40", 3), ResultReadError, {}},
        {"PackBits literal run with no data", 32773, std::string("\x00", 1), ResultReadError, {}},
    };
    for (const EdgeStripCase& c : cases) {
        TinyTiff tiff;
        tiff.width = 4;
        tiff.height = 1;
        tiff.bitsPerSample = 2;
        tiff.compression = c.compression;
        tiff.strips = {c.strip};
        TempFile file(".tif");
        writeFileBytes(file.path(), tinyTiffBytes(tiff));
        const LoadedImage loaded = hostLoad(file.path(), 4);
        EXPECT_EQ(loaded.result, c.result) << c.name;
        if (c.result != ResultSuccess) continue;
        ASSERT_EQ(loaded.rows.size(), 1u) << c.name;
        EXPECT_EQ(loaded.rows[0].bytes, c.row) << c.name;
    }
}

TEST_F(CompanionTest, RowCallbackResultStopsTheLoad) {
    const LoadedImage loaded = hostLoad(fixture("rgb-lzw.tif"), 21, LoadOptions{2});
    EXPECT_EQ(loaded.result, 0);
    EXPECT_EQ(loaded.rows.size(), 3u);
}

// A host that set up its bitmap itself keeps it, but still gets the palette and the row order.
TEST_F(CompanionTest, PresetBitmapIsNotSetUpAgain) {
    LoadOptions options;
    options.bitmapFlags = kBitmapStorageReady;
    const LoadedImage loaded = hostLoad(fixture("grey8-lzw.tif"), 7, options);
    EXPECT_EQ(loaded.result, ResultSuccess);
    EXPECT_FALSE(loaded.bitmapSetUp);
    EXPECT_EQ(loaded.bitmap.paletteCount, 256);
    EXPECT_EQ(loaded.bitmap.rowOrder, 0);
    EXPECT_EQ(loaded.rows.size(), 5u);
}

// Hosts call filters on several threads at once; each load has only its own decoder and file.
TEST_F(CompanionTest, LoadsOnSeveralThreadsAtOnceAgree) {
    const char* const names[] = {"grey8-lzw.tif", "rgb-packbits.tif", "bilevel-g4.tif", "palette8-lzw.tif"};
    std::vector<LoadedImage> alone;
    for (const char* name : names) {
        FltFileInfo info;
        ASSERT_EQ(describeFile(fixture(name), &info), ResultSuccess) << name;
        alone.push_back(hostLoad(fixture(name), rowBytesOf(info)));
    }
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 25; ++round) {
                const size_t which = (t + size_t(round)) % 4;
                const LoadedImage loaded = hostLoad(fixture(names[which]), alone[which].rowBytes);
                if (loaded.result != ResultSuccess || loaded.palette != alone[which].palette ||
                    loaded.rows.size() != alone[which].rows.size())
                    ++mismatches[t];
                for (size_t r = 0; r < loaded.rows.size() && r < alone[which].rows.size(); ++r)
                    if (loaded.rows[r].bytes != alone[which].rows[r].bytes) ++mismatches[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
