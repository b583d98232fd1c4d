// Our fax decoder against libtiff's encoders: random pages of many widths, each through libtiff's
// Group 3 (one- and two-dimensional, with and without fill bits) and Group 4, must decode to the page.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <random>

#include "filter/result_codes.h"
#include "tests/psfilters/chain_run.h"
#include "tests/support/test_files.h"

namespace {

// Rows (1 = black, whole bytes) that a fax meets: runs of every length, noise, rows shifted a little
// from the one above, solid rows.
std::string randomPage(std::mt19937& random, uint32_t width, uint32_t height) {
    // Rounds up to whole bytes: a width of 61 takes 8 bytes, and the 3 bits left over stay 0
    // because only real pixels are set below.
    const uint32_t rowBytes = (width + 7) / 8;
    std::string page(size_t(rowBytes) * height, '\0');
    // Kept from one row to the next, since the shifted and repeated rows are made from the row
    // above. It starts white, so a first row of either kind is white too.
    std::vector<uint8_t> pixels(width, 0);
    for (uint32_t y = 0; y < height; ++y) {
        switch (random() % 5) {
            case 0:
                for (uint32_t x = 0; x < width;) {
                    // About half the runs are 1 to 8 pixels long and the others up to 3000.
                    // Neighbouring runs may draw the same colour and join into a longer one.
                    const uint32_t run = 1 + random() % (random() % 2 ? 8 : 3000);
                    const uint8_t colour = uint8_t(random() % 2);
                    for (uint32_t i = 0; i < run && x < width; ++i) pixels[x++] = colour;
                }
                break;
            case 1:
                for (uint8_t& p : pixels) p = uint8_t(random() % 2);
                break;
            case 2: {
                // The cast to signed comes before the subtraction, so the shift runs from -3 to 3
                // and does not wrap.
                const int32_t shift = int32_t(random() % 7) - 3;
                // A copy is needed: shifting right in place would read pixels already overwritten.
                std::vector<uint8_t> above = pixels;
                for (uint32_t x = 0; x < width; ++x) {
                    const int64_t from = int64_t(x) - shift;
                    pixels[x] = from >= 0 && from < int64_t(width) ? above[size_t(from)] : 0;
                }
                break;
            }
            case 3: std::fill(pixels.begin(), pixels.end(), uint8_t(random() % 2)); break;
            default: break;  // the row above again
        }
        for (uint32_t x = 0; x < width; ++x) {
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the row's second byte.
            if (pixels[x])
                page[size_t(y) * rowBytes + x / 8] =
                    char(uint8_t(page[size_t(y) * rowBytes + x / 8]) | (0x80 >> (x % 8)));
        }
    }
    return page;
}

// Pairs the settings for libtiff's encoder with the parameters that tell our decoder the same
// thing; the two halves of a row must agree.
struct Coding {
    const char* name;
    uint16_t compression;
    uint32_t group3Options;
    // The sign picks the scheme: 0 is one-dimensional Group 3, above 0 is mixed, below 0 is Group
    // 4.
    int32_t k;
    bool byteAlign;
};

const Coding kCodings[] = {
    {"group 3", COMPRESSION_CCITTFAX3, 0, 0, false},
    {"group 3 with fill", COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS, 0, true},
    {"group 3 two-dimensional", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, 4, false},
    {"group 3 two-dimensional with fill", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS, 1, true},
    {"group 4", COMPRESSION_CCITTFAX4, 0, -1, false},
};

// The page's one strip as libtiff's encoder writes it (white is 0).
std::string libtiffStrip(const std::string& page, uint32_t width, uint32_t height, const Coding& coding) {
    TempFile file(".tif");
    TIFF* tiff = TIFFOpen(file.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // One strip holds the whole page, because only strip 0 is read back below.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, coding.compression);
    // This tag belongs to the Group 3 codec, so it can be set only once the compression is chosen.
    if (coding.compression == COMPRESSION_CCITTFAX3) TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, coding.group3Options);
    const uint32_t rowBytes = (width + 7) / 8;
    std::string row;
    for (uint32_t y = 0; y < height; ++y) {
        row = page.substr(size_t(y) * rowBytes, rowBytes);
        TIFFWriteScanline(tiff, &row[0], y, 0);
    }
    // Closing writes out the strip and the directory, which the second open needs.
    TIFFClose(tiff);
    tiff = TIFFOpen(file.c_str(), "r");
    std::string strip(size_t(TIFFGetStrileByteCount(tiff, 0)), '\0');
    // The raw read hands over the encoded bytes without libtiff decoding them.
    TIFFReadRawStrip(tiff, 0, &strip[0], tmsize_t(strip.size()));
    TIFFClose(tiff);
    return strip;
}

TEST(CcittFaxLibtiff, DecodesWhatLibtiffEncodes) {
    TIFFSetWarningHandler(nullptr);
    // A fixed seed gives the same sequence of random numbers on every run.
    std::mt19937 random(23);
    // A solid row of 5000 is longer than the largest make-up code, 2560, so its run needs several
    // codes.
    for (uint32_t width : {1u, 7u, 8u, 61u, 1728u, 2000u, 5000u}) {
        for (int round = 0; round < 3; ++round) {
            const uint32_t height = 1 + random() % 40;
            const std::string page = randomPage(random, width, height);
            for (const Coding& coding : kCodings) {
                const std::string strip = libtiffStrip(page, width, height, coding);
                FilterParams params;
                params.k = coding.k;
                params.faxColumns = int32_t(width);
                // Only round 0 states the height; with 0 the decoder must do without it.
                params.faxRows = round == 0 ? int32_t(height) : 0;
                // The page has 1 for black, the opposite of the filter's default.
                params.blackIs1 = true;
                params.encodedByteAlign = coding.byteAlign;
                const ChainRun run = runChain({filterOf(FilterKind::CcittFax, params)}, strip, page.size(), 4096);
                EXPECT_EQ(run.readResult, ResultSuccess) << coding.name << " width " << width << " round " << round;
                EXPECT_TRUE(run.bytes == page) << coding.name << " width " << width << " round " << round;
            }
        }
    }
}

}  // namespace
