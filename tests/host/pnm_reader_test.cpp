// The PNM reader reads binary rows many at a time: every row comes out whole and in order across the
// blocks it reads, and a file cut short gives each whole row before the cut, then its error.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_files.h"
#include "toolkit/host/image_reader.h"
#include "toolkit/host/pixel_conversion.h"

namespace {

uint32_t sampleAt(int32_t x, int32_t y, uint32_t maxValue) {
    return (uint32_t(x) * 7 + uint32_t(y) * 13) % (maxValue + 1);
}

// A binary PGM or PPM of the pattern above; each sample stored in one byte, or two for a maxval above 255.
std::string patternFile(int32_t width, int32_t height, int32_t channels, uint32_t maxValue) {
    std::string bytes = std::string(channels == 3 ? "P6\n" : "P5\n") + std::to_string(width) + " " +
                        std::to_string(height) + "\n" + std::to_string(maxValue) + "\n";
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width * channels; ++x) {
            const uint32_t value = sampleAt(x, y, maxValue);
            if (maxValue > 255) bytes += char(value >> 8);
            bytes += char(value & 0xFF);
        }
    }
    return bytes;
}

TEST(PnmReader, RowsComeWholeAcrossReadBlocksAndUpToACut) {
    struct Case {
        const char* name;
        int32_t width, height, channels;
        uint32_t maxValue;
    };
    // Rows of 1000 to 6000 bytes, in files of several read blocks that do not end on a block boundary.
    const Case cases[] = {
        {"grey, one byte a sample", 1000, 700, 1, 255},
        {"grey, scaled", 999, 701, 1, 100},
        {"colour, two bytes a sample", 1000, 301, 3, 65535},
    };
    for (const Case& c : cases) {
        const std::string whole = patternFile(c.width, c.height, c.channels, c.maxValue);
        const size_t rowBytes = size_t(c.width) * size_t(c.channels) * (c.maxValue > 255 ? 2 : 1);
        // The cut falls inside the row just past the middle, beyond the first block.
        const int32_t cutRow = c.height / 2 + 1;
        const std::string cut = whole.substr(0, whole.size() - size_t(c.height - cutRow) * rowBytes + rowBytes / 2);
        for (const bool isCut : {false, true}) {
            TempFile file(".pnm");
            writeFileBytes(file.path(), isCut ? cut : whole);
            std::string error;
            std::unique_ptr<ImageReader> reader = openImageReader(file.path(), &error);
            ASSERT_TRUE(reader) << c.name << ": " << error;
            std::vector<uint8_t> samples(size_t(c.width) * size_t(c.channels));
            const int32_t wholeRows = isCut ? cutRow : c.height;
            for (int32_t y = 0; y < wholeRows; ++y) {
                ASSERT_TRUE(reader->readRow(samples.data())) << c.name << " row " << y << ": " << reader->error();
                for (int32_t x = 0; x < c.width * c.channels; ++x) {
                    const uint32_t value = sampleAt(x, y, c.maxValue);
                    ASSERT_EQ(samples[size_t(x)], scaleSample(value, c.maxValue))
                        << c.name << " row " << y << " sample " << x;
                }
            }
            if (isCut) {
                EXPECT_FALSE(reader->readRow(samples.data())) << c.name;
                EXPECT_EQ(reader->error(), "the file ends early") << c.name;
            }
        }
    }
}

}  // namespace
