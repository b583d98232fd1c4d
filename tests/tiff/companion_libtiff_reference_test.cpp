// Native only: where libtiff's RGBA interface agrees with the companion's rules, the companion's rows
// are exactly what it makes of each kind (JPEG among them, whose expected images are what libtiff made of them).
#include <gtest/gtest.h>
#include <tiffio.h>

#include "filter/result_codes.h"
#include "tests/tiff/companion_host.h"
#include "tests/tiff/kind_cases.h"

namespace {

// Checks the companion against a second reading of the same file. readRgba has libtiff decode the
// whole image and drops alpha to leave red, green, blue bytes; the test then loads the file
// through hostLoad and requires deliveredAsRgb to give identical bytes. The image is filled in
// even when the read fails, so callers must check the result before using it.
bool readRgba(const std::string& path, TestImage* image) {
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) return false;
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    std::vector<uint32_t> pixels(size_t(width) * height);
    // Top-left orientation puts the top row first, the order in which the pixels are compared;
    // libtiff's plain RGBA read would start at the bottom. The final 0 lets decoding go on after
    // an error.
    const bool read = TIFFReadRGBAImageOriented(tiff, width, height, pixels.data(), ORIENTATION_TOPLEFT, 0) != 0;
    TIFFClose(tiff);
    image->width = int32_t(width);
    image->height = int32_t(height);
    image->bitsPerPixel = 24;
    image->rows.clear();
    for (uint32_t pixel : pixels) {
        image->rows.push_back(uint8_t(TIFFGetR(pixel)));
        image->rows.push_back(uint8_t(TIFFGetG(pixel)));
        image->rows.push_back(uint8_t(TIFFGetB(pixel)));
    }
    return read;
}

TEST(CompanionKinds, RowsAreLibtiffsRgbaImageWhereItAgreesWithTheRules) {
    ASSERT_NE(companion().load, nullptr);
    // The handler is global to libtiff in this process, so it stays off after this test too.
    TIFFSetWarningHandler(nullptr);
    for (const KindCase& c : kindCases()) {
        if (c.reference != KindReference::LibtiffRgba) continue;
        const KindFile file(c);
        const std::string& path = file.path();
        TestImage reference;
        ASSERT_TRUE(readRgba(path, &reference)) << c.tiff;
        FltFileInfo info;
        ASSERT_EQ(describeFile(path, &info), ResultSuccess) << c.tiff;
        const LoadedImage loaded = hostLoad(path, (info.width * info.bitsPerPixel + 7) / 8);
        ASSERT_EQ(loaded.result, ResultSuccess) << c.tiff;
        EXPECT_TRUE(deliveredAsRgb(loaded, info.width, info.bitsPerPixel).rows == reference.rows) << c.tiff;
    }
}

}  // namespace
