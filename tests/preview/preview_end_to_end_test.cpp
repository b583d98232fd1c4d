// Binary-header EPS files with TIFF previews made by the test and by open tools at test time, identified
// and loaded through the built module and the real companion beside it: the geometry and every pixel of
// the preview must come back.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/eps_files.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/module_library.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "tests/support/tiff_files.h"

namespace {

bool toolsAvailable(std::initializer_list<const char*> tools) {
#if defined(_WIN32)
    // Under wine the build machine's tools are out of reach.
    (void)tools;
    return false;
#else
    for (const char* tool : tools) {
        if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0) return false;
    }
    return true;
#endif
}

// Our own temporary paths, quoted for the shell.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The tools talk on both streams; only their files matter.
bool run(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0; }

struct Rows {
    int32_t rowBytes;
    std::string bytes;
};

int32_t FLT_CALL collectRow(HostWord userData, FltBitmap*, uint8_t* row, int32_t, int32_t, int32_t, HostWord) {
    Rows* rows = reinterpret_cast<Rows*>(userData);
    rows->bytes.append(reinterpret_cast<const char*>(row), size_t(rows->rowBytes));
    return 1;
}

ModuleLibrary* hostLibrary = nullptr;

FltFileInfo identify(const std::string& path, int32_t* result) {
    FltFileInfo info = {};
    FltInfoRequest request = {};
    request.fileInfo = &info;
    request.fileHandle = KernelOpen(path.c_str(), kOpenBinary | kOpenReadOnly, kPermissionRead);
    *result = hostLibrary->info(&request);
    KernelClose(request.fileHandle);
    return info;
}

// The host describes the file through the module itself, as a real host does.
int32_t FLT_CALL describeFile(const char* fileName, FltFileInfo* info) {
    int32_t result = 0;
    *info = identify(fileName, &result);
    return result;
}

struct DepthCase {
    int32_t bitsPerPixel;
    int32_t width, height;
    const char* pnmtotiffOptions;
};

// Odd sizes whose rows all differ; 24-bit as true colour, never a palette.
const DepthCase kDepths[] = {{1, 13, 5, ""}, {8, 61, 7, ""}, {24, 7, 5, "-truecolor"}};

class PreviewEndToEnd : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fileExists(programFolder() + "/ZPTIF80N.DLL"));
        ASSERT_TRUE(loadModuleLibrary(programFolder() + "/ZPEPS80N.DLL", &library_));
        hostLibrary = &library_;
        afterLoad_ = KernelSnapshot();
        bitmapsBefore_ = KernelTestLiveBitmaps();
        palettesBefore_ = KernelTestLivePalettes();
    }
    void TearDown() override {
        if (library_.library != nullptr) unloadModuleLibrary(&library_);
        hostLibrary = nullptr;
    }

    // Identifies and loads eps, and checks that the preview comes back as expected.
    void expectPreview(const std::string& eps, const TestImage& expected, const std::string& name) {
        TempFile file;
        writeFileBytes(file.path(), eps);
        int32_t result = 0;
        const FltFileInfo info = identify(file.path(), &result);
        EXPECT_EQ(result, 1) << name;
        EXPECT_EQ(info.format, 63) << name;
        EXPECT_EQ(info.width, expected.width) << name;
        EXPECT_EQ(info.height, expected.height) << name;
        EXPECT_EQ(info.bitsPerPixel, expected.bitsPerPixel) << name;

        FltBitmap bitmap = {};
        Rows rows = {expected.bytesPerRow(), ""};
        FltLoadRequest request = {};
        request.fileName = file.c_str();
        request.bitmap = &bitmap;
        request.rowCallback = &collectRow;
        request.userData = reinterpret_cast<HostWord>(&rows);
        request.infoCallback = &describeFile;
        EXPECT_EQ(library_.load(&request), 1) << name;
        EXPECT_TRUE(rows.bytes == std::string(expected.rows.begin(), expected.rows.end()))
            << name << ": the delivered pixels differ";
        KernelFreeBitmap(&bitmap);
        KernelDestroyPalette(bitmap.palette);
        expectNothingHeld(afterLoad_, name.c_str());
        EXPECT_EQ(KernelTestLiveBitmaps(), bitmapsBefore_) << name;
        EXPECT_EQ(KernelTestLivePalettes(), palettesBefore_) << name;
    }

    ModuleLibrary library_;
    KernelSnapshot afterLoad_;
    int32_t bitmapsBefore_ = 0;
    int32_t palettesBefore_ = 0;
};

// Made where the module runs, on every target.
TEST_F(PreviewEndToEnd, PlainTiffPreviews) {
    for (const DepthCase& depth : kDepths) {
        const TestImage source = patternImage(depth.width, depth.height, depth.bitsPerPixel);
        expectPreview(shortPreviewEps(uncompressedTiff(source), true, 3), source,
                      std::to_string(depth.bitsPerPixel) + "-bit plain");
    }
}

// Files made by the tools, which run on the build machine only.
class PreviewFromTools : public PreviewEndToEnd {
protected:
    void SetUp() override {
        if (!toolsAvailable({"pnmtotiff", "tiffcp", "tifftopnm", "epstool", "gs"})) GTEST_SKIP() << "tools missing";
        PreviewEndToEnd::SetUp();
    }
};
const char* const kCompressions[] = {"none", "lzw", "packbits"};

TEST_F(PreviewFromTools, TiffPreviewsOfEveryDepthAndCompression) {
    for (const DepthCase& depth : kDepths) {
        const TestImage source = patternImage(depth.width, depth.height, depth.bitsPerPixel);
        TempFile pnm(".pnm"), plain(".tif");
        writeFileBytes(pnm.path(), pnmFileBytes(source));
        ASSERT_TRUE(run("pnmtotiff " + std::string(depth.pnmtotiffOptions) + " " + quoted(pnm.path()) + " > " +
                        quoted(plain.path())));
        for (const char* compression : kCompressions) {
            const std::string name = std::to_string(depth.bitsPerPixel) + "-bit " + compression;
            TempFile tiff(".tif");
            ASSERT_TRUE(
                run("tiffcp -c " + std::string(compression) + " " + quoted(plain.path()) + " " + quoted(tiff.path())))
                << name;
            expectPreview(shortPreviewEps(readFileBytes(tiff.path()), true, 11), source, name);
        }
    }
}

// epstool renders the preview with Ghostscript; libtiff's reading of the section, through tifftopnm, is
// the reference for its pixels.
TEST_F(PreviewFromTools, GreyPreviewAddedByEpstool) {
    TempFile in(".eps"), out(".eps"), section(".tif"), reference(".pgm");
    writeFileBytes(in.path(),
                   crlfLines({"%!PS-Adobe-3.0 EPSF-3.0", "%%BoundingBox: 0 0 23 17", "0.5 setgray 2 2 10 9 rectfill",
                              "0 setgray 14 3 moveto 21 15 lineto 3 setlinewidth stroke", "%%EOF"}));
    ASSERT_TRUE(run("epstool --add-tiff-preview --device tiffgray " + quoted(in.path()) + " " + quoted(out.path())));
    const std::string eps = readFileBytes(out.path());
    ASSERT_GE(eps.size(), 30u);
    const auto word = [&](size_t at) {
        return uint32_t(uint8_t(eps[at])) | uint32_t(uint8_t(eps[at + 1])) << 8 | uint32_t(uint8_t(eps[at + 2])) << 16 |
               uint32_t(uint8_t(eps[at + 3])) << 24;
    };
    const uint32_t tiffOffset = word(20), tiffLength = word(24);
    ASSERT_GT(tiffOffset, 0u);
    ASSERT_LE(uint64_t(tiffOffset) + tiffLength, eps.size());
    writeFileBytes(section.path(), eps.substr(tiffOffset, tiffLength));
    ASSERT_TRUE(run("tifftopnm " + quoted(section.path()) + " > " + quoted(reference.path())));
    TestImage expected;
    ASSERT_TRUE(readPnm(readFileBytes(reference.path()), &expected));
    ASSERT_EQ(expected.bitsPerPixel, 8);
    EXPECT_EQ(expected.width, 23);
    EXPECT_EQ(expected.height, 17);
    expectPreview(eps, expected, "epstool");
}

}  // namespace
