// Ghostscript renders what the writer writes at one device pixel per image pixel; the grey levels must
// be the source's exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/support/save_host.h"
#include "tests/support/test_files.h"

namespace {

struct Raster {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> grey;  // one byte a pixel
    std::string fault;
};

// The next header word of a PNM file; Ghostscript puts a comment line after the magic.
std::string pnmWord(std::istream& in) {
    std::string word;
    while (in >> word && word[0] == '#') std::getline(in, word);
    return word;
}

// Reads the P5 or P6 file of Ghostscript's pnmraw device; a P6 pixel must be grey (r = g = b).
Raster readPnm(const std::string& path) {
    Raster raster;
    std::ifstream in(path, std::ios::binary);
    const std::string magic = pnmWord(in);
    raster.width = std::atoi(pnmWord(in).c_str());
    raster.height = std::atoi(pnmWord(in).c_str());
    const int maxValue = std::atoi(pnmWord(in).c_str());
    in.get();
    if (!in || (magic != "P5" && magic != "P6") || maxValue != 255) {
        raster.fault = "not an 8-bit P5 or P6 file";
        return raster;
    }
    const int channels = magic == "P6" ? 3 : 1;
    std::vector<uint8_t> samples(size_t(raster.width) * size_t(raster.height) * size_t(channels));
    in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size()));
    if (!in) raster.fault = "short pixel data";
    for (size_t i = 0; i < samples.size(); i += size_t(channels)) {
        if (channels == 3 && (samples[i] != samples[i + 1] || samples[i] != samples[i + 2])) {
            raster.fault = "a pixel that is not grey";
        }
        raster.grey.push_back(samples[i]);
    }
    return raster;
}

bool ghostscriptAvailable() { return std::system("gs --version >/dev/null 2>&1") == 0; }

struct RenderCase {
    int32_t width;
    int32_t height;
    int32_t rowOrder;
};

const RenderCase kRenderCases[] = {{7, 5, 0}, {61, 3, 2}, {100, 50, 0}, {1, 1, 0}, {130, 4, 2}};

TEST(GhostscriptRender, RenderedGreyLevelsEqualTheSource) {
    if (!ghostscriptAvailable()) GTEST_SKIP() << "gs is not installed";
    for (const RenderCase& c : kRenderCases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TempFile eps;
        TempFile pnm(".pnm");
        SaveHost host(c.width, c.height, eps.path());
        host.source.rowOrder = c.rowOrder;
        // Cover every grey level across the cases, not only the default pattern.
        for (size_t r = 0; r < host.storedRows.size(); ++r) {
            for (size_t x = 0; x < host.storedRows[r].size(); ++x) {
                host.storedRows[r][x] = uint8_t((r * size_t(c.width) + x) * 5 + r * 3);
            }
        }
        ASSERT_EQ(runSave(host), 1);

        // One device pixel per image pixel: the page is 1.25 points a pixel, truncated to whole points.
        const double scaledWidth = double(int64_t(c.width) * 1250 / 1000);
        const double scaledHeight = double(int64_t(c.height) * 1250 / 1000);
        char resolution[64];
        std::snprintf(resolution, sizeof resolution, "%.9gx%.9g", 72.0 * c.width / scaledWidth,
                      72.0 * c.height / scaledHeight);
        const std::string command = std::string("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pnmraw -r") +
                                    resolution + " -sOutputFile='" + pnm.path() + "' '" + eps.path() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;

        const Raster raster = readPnm(pnm.path());
        ASSERT_EQ(raster.fault, "");
        ASSERT_EQ(raster.width, c.width);
        ASSERT_EQ(raster.height, c.height);
        // The picture's top row is the first row of the image, whichever order the bitmap stores.
        int mismatches = 0;
        for (int32_t y = 0; y < c.height; ++y) {
            const size_t stored = size_t(c.rowOrder == kRowOrderBottomUp ? c.height - 1 - y : y);
            for (int32_t x = 0; x < c.width; ++x) {
                const uint8_t rendered = raster.grey[size_t(y) * size_t(c.width) + size_t(x)];
                if (rendered != host.storedRows[stored][size_t(x)] && mismatches++ < 5) {
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(rendered) << " rendered, "
                                  << int(host.storedRows[stored][size_t(x)]) << " written";
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

}  // namespace
