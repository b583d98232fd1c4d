// The companion behind the EPS module, on every target: binary-header EPS files that wrap the TIFF
// fixtures are described and loaded through ZPEPS80N.DLL's window exactly as the companion reads the bare
// TIFF (on win32 this is the only place the module meets the WIC decoder).
#include <gtest/gtest.h>

#include <cstring>

#include "filter/result_codes.h"
#include "tests/support/eps_files.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/module_library.h"
#include "tests/support/test_files.h"
#include "tests/tiff/companion_host.h"

namespace {

// The 30-byte binary header, a PostScript section, the TIFF, and bytes after it that are no part of it.
std::string previewWithBytesBehind(const std::string& tiff) {
    const std::string postScript = "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 0 0 7 5\r\n%%EOF\r\n";
    return binaryHeaderEps(postScript, tiff) + std::string(40, '\xA5');
}

TEST(CompanionInModule, PreviewsReadAsTheBareTiff) {
    ASSERT_NE(companion().load, nullptr);
    ModuleLibrary module;
    ASSERT_TRUE(loadModuleLibrary(programFolder() + "/ZPEPS80N.DLL", &module));
    const KernelSnapshot before;
    for (const char* name : {"grey8-lzw.tif", "bilevel-g4.tif", "rgb-packbits.tif", "palette8-lzw.tif"}) {
        const std::string tiffPath = std::string(ZP_TIFF_FIXTURES) + "/" + name;
        FltFileInfo bare;
        ASSERT_EQ(describeFile(tiffPath, &bare), ResultSuccess) << name;
        const int32_t rowBytes = (bare.width * bare.bitsPerPixel + 7) / 8;
        const LoadedImage expected = hostLoad(tiffPath, rowBytes);
        ASSERT_EQ(expected.result, ResultSuccess) << name;

        TempFile eps(".eps");
        writeFileBytes(eps.path(), previewWithBytesBehind(readFileBytes(tiffPath)));
        FltFileInfo info;
        ASSERT_EQ(describeFile(eps.path(), &info, nullptr, module.info), ResultSuccess) << name;
        EXPECT_EQ(info.format, FormatEpsPreview) << name;
        info.format = 0;
        EXPECT_EQ(std::memcmp(&info, &bare, sizeof info), 0) << name;
        const LoadedImage loaded = hostLoad(eps.path(), rowBytes, {}, module.load);
        ASSERT_EQ(loaded.result, ResultSuccess) << name;
        ASSERT_EQ(loaded.rows.size(), expected.rows.size()) << name;
        for (size_t r = 0; r < loaded.rows.size(); ++r) {
            EXPECT_EQ(loaded.rows[r].bytes, expected.rows[r].bytes) << name << " row " << r;
            EXPECT_EQ(loaded.rows[r].flags, expected.rows[r].flags) << name << " row " << r;
        }
        EXPECT_EQ(loaded.palette, expected.palette) << name;
    }
    expectNothingHeld(before);
    unloadModuleLibrary(&module);
}

}  // namespace
