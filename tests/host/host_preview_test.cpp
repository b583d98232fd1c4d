// Binary-header EPS files: the host describes and loads them through their TIFF preview, with the rows
// converted as for the module's own images.
#include <gtest/gtest.h>

#include "tests/host/host_run.h"
#include "tests/support/eps_files.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "tests/support/tiff_files.h"

namespace {

// The samples the host must write for the preview: grey for 1 and 8 bits (1 is white), RGB for 24.
std::vector<int> expectedSamples(const TestImage& image) {
    std::vector<int> samples;
    for (int32_t y = 0; y < image.height; ++y) {
        const std::vector<uint8_t> row = image.row(y);
        if (image.bitsPerPixel == 1) {
            for (int32_t x = 0; x < image.width; ++x) samples.push_back((row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0);
        } else {
            samples.insert(samples.end(), row.begin(), row.end());
        }
    }
    return samples;
}

TEST(HostPreview, InfoAndLoadGoThroughTheTiffPreview) {
    for (const int32_t bits : {1, 8, 24}) {
        const TestImage image = patternImage(13, 5, bits, 7);
        const TestImage proxy = patternImage(2, 2, 8);
        TempFile eps(".eps"), out(".pnm");
        writeFileBytes(eps.path(), binaryHeaderEps(hexEpsFile(proxy), uncompressedTiff(image)));
        const std::string name = std::to_string(bits) + "-bit preview";
        const KernelSnapshot before;

        // The letter's reading takes the preview; the wider one takes the PostScript section's own image.
        const HostRun info = runHost({"info", "--letter", eps.path()});
        EXPECT_EQ(info.status, 0) << name << ": " << info.err;
        const std::string geometry =
            "format 63 (EPS with TIFF preview), 13 x 5, " + std::to_string(bits) + " bits per pixel";
        EXPECT_NE(info.out.find(geometry), std::string::npos) << name << ": " << info.out;

        const HostRun load = runHost({"load", "--letter", eps.path(), out.path()});
        ASSERT_EQ(load.status, 0) << name << ": " << load.err;
        EXPECT_EQ(readFileBytes(out.path()), pnmBytes(13, 5, bits == 24 ? 3 : 1, expectedSamples(image))) << name;
        const HostRun wider = runHost({"load", eps.path(), out.path()});
        ASSERT_EQ(wider.status, 0) << name << ": " << wider.err;
        EXPECT_EQ(readFileBytes(out.path()), pnmBytes(2, 2, 1, expectedSamples(proxy))) << name;
        expectNothingHeld(before, name.c_str());
        EXPECT_EQ(KernelTestLivePalettes(), 0) << name;
    }
}

}  // namespace
