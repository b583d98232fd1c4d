// PNG on both sides of the host: inputs of other colour types and depths reduced to 8-bit grey, and
// load output read back.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>

#include "tests/host/host_run.h"
#include "tests/support/eps_files.h"
#include "tests/support/test_files.h"
#include "toolkit/host/image_reader.h"

namespace {

// Describes one input image and the grey it should come back as. An empty palette or transparency
// list means that chunk is left out of the file. The rows vector holds every row end to end, so
// its size must be a multiple of height.
struct PngFixture {
    const char* name;
    int width, height, colourType, bitDepth;
    std::vector<uint8_t> rows;  // packed rows as libpng takes them
    std::vector<png_color> palette;
    std::vector<png_byte> transparency;
    std::vector<int> grey;  // what the module must be handed
};

void writePng(const std::string& path, const PngFixture& f) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(f.width), png_uint_32(f.height), f.bitDepth, f.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency have to be set before png_write_info, which writes both chunks
    // ahead of the image data.
    if (!f.palette.empty()) png_set_PLTE(png, info, f.palette.data(), int(f.palette.size()));
    if (!f.transparency.empty()) png_set_tRNS(png, info, f.transparency.data(), int(f.transparency.size()), nullptr);
    png_write_info(png, info);
    // Row length comes from the data itself, so packed depths need no arithmetic here: the 2-bit
    // fixture has 2 bytes for 2 rows, 1 byte each, and the 10-pixel 1-bit fixture has 2 bytes for
    // its single row.
    const size_t rowBytes = f.rows.size() / size_t(f.height);
    for (int y = 0; y < f.height; ++y) png_write_row(png, f.rows.data() + rowBytes * size_t(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

TEST(HostPng, SaveReducesEveryKindToEightBitGrey) {
    // Colours weigh about 0.299 red, 0.587 green and 0.114 blue: pure red gives 76, pure green
    // 150, pure blue 29, and (10, 20, 30) gives 18.15, so 18. Alpha and tRNS change nothing. In
    // the palette case 0x18 is 00 01 10 00, indices 0, 1, 2 and two padding bits, hence 76, 29,
    // 128; 0x90 holds the same indices reversed. 16-bit samples come down to 8 bits: 0x8000
    // becomes 128.
    const PngFixture fixtures[] = {
        {"2-bit palette with transparency",
         3,
         2,
         PNG_COLOR_TYPE_PALETTE,
         2,
         {0x18, 0x90},
         {{255, 0, 0}, {0, 0, 255}, {128, 128, 128}},
         {0, 128},
         {76, 29, 128, 128, 29, 76}},
        {"16-bit grey with alpha",
         3,
         1,
         PNG_COLOR_TYPE_GRAY_ALPHA,
         16,
         {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x80, 0x00, 0x12, 0x34},
         {},
         {},
         {255, 0, 128}},
        {"16-bit RGB",
         2,
         1,
         PNG_COLOR_TYPE_RGB,
         16,
         {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0},
         {},
         {},
         {76, 150}},
        {"8-bit RGBA", 1, 2, PNG_COLOR_TYPE_RGBA, 8, {0, 0, 255, 7, 10, 20, 30, 255}, {}, {}, {29, 18}},
        {"1-bit grey", 10, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA5, 0xC0}, {}, {}, {255, 0, 255, 0, 0, 255, 0, 255, 255, 255}},
    };
    for (const PngFixture& f : fixtures) {
        TempFile input(".png"), eps(".eps"), back(".pgm");
        writePng(input.path(), f);
        // The grey is checked by a round trip: save turns the PNG into an EPS, and load turns that
        // into a PGM whose bytes can be compared whole. A mismatch can therefore come from either
        // command.
        const HostRun save = runHost({"save", input.path(), eps.path()});
        ASSERT_EQ(save.status, 0) << f.name << ": " << save.err;
        const HostRun load = runHost({"load", eps.path(), back.path()});
        ASSERT_EQ(load.status, 0) << f.name << ": " << load.err;
        EXPECT_EQ(readFileBytes(back.path()), pnmBytes(f.width, f.height, 1, f.grey)) << f.name;
    }
}

TEST(HostPng, LoadWritesGreyOrColourPng) {
    struct Case {
        const char* name;
        int components;
        std::string hex;
        int channels;
        std::vector<uint8_t> samples;  // the first row's
        int height;
    };
    std::string tall;
    // Each row is three grey samples in six hex digits, so this string grows to 6,000,006 digits.
    for (int y = 0; y < 1000001; ++y) tall += "00807F";
    const Case cases[] = {
        {"grey", 1, "00807F", 1, {0x00, 0x80, 0x7F}, 1},
        {"colour", 3, "FF000000FF000000FF", 3, {255, 0, 0, 0, 255, 0, 0, 0, 255}, 1},
        // libpng's own default stops at a million rows.
        {"1,000,001 rows", 1, tall, 1, {0x00, 0x80, 0x7F}, 1000001},
    };
    for (const Case& c : cases) {
        TempFile eps(".eps"), out(".png");
        writeFileBytes(eps.path(), hexImageEps(3, c.height, 8, c.components, {c.hex}));
        const HostRun load = runHost({"load", eps.path(), out.path()});
        ASSERT_EQ(load.status, 0) << c.name << ": " << load.err;
        std::string error;
        std::unique_ptr<ImageReader> reader = openImageReader(out.path(), &error);
        ASSERT_TRUE(reader) << c.name << ": " << error;
        EXPECT_EQ(reader->width(), 3);
        EXPECT_EQ(reader->height(), c.height);
        // This must stop the test on a mismatch, because the row buffer below is sized from the
        // expected samples; a reader with more channels would write past its end.
        ASSERT_EQ(reader->channels(), c.channels) << c.name;
        std::vector<uint8_t> row(c.samples.size());
        // Reading the first row is enough for the pixel values; the height check above covers the
        // tall case without decoding a million rows here.
        ASSERT_TRUE(reader->readRow(row.data())) << c.name;
        EXPECT_EQ(row, c.samples) << c.name;
    }
}

// An interlaced PNG gives the pixels a plain one gives.
TEST(HostPng, InterlacedInputIsReadAsAnyOther) {
    TempFile input(".png"), eps(".eps"), pgm(".pgm"), fromPgm(".eps");
    std::FILE* file = std::fopen(input.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, 3, 2, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_byte rows[2][3] = {{1, 2, 3}, {4, 5, 6}};
    png_bytep rowPointers[2] = {rows[0], rows[1]};
    // Adam7 stores the image in several passes over all rows, so the whole image is handed over at
    // once and png_write_image makes the passes itself.
    png_write_image(png, rowPointers);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    writeFileBytes(pgm.path(), pnmBytes(3, 2, 1, {1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(runHost({"save", pgm.path(), fromPgm.path()}).status, 0);
    const HostRun run = runHost({"save", input.path(), eps.path()});
    EXPECT_EQ(run.status, 0) << run.err;
    // Both inputs hold the samples 1 to 6, so the two EPS files must match byte for byte, which
    // also requires that the output does not depend on the input's format or name.
    EXPECT_EQ(readFileBytes(eps.path()), readFileBytes(fromPgm.path()));
}

}  // namespace
