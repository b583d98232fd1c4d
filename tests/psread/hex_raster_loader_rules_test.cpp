// The hex raster loader against its byte rule over every byte value and every read buffer split, the
// samples that follow an image statement closed on its own line, and the palette fields of a
// direct-colour bitmap whose host gave no positive palette count.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "filter/result_codes.h"
#include "psread/hex_raster_loader.h"
#include "tests/support/eps_files.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/opened_files.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

struct RowSink {
    size_t bytesPerRow;
    Rows rows;
};

int32_t FLT_CALL keepRow(HostWord userData, FltBitmap*, uint8_t* row, int32_t, int32_t, int32_t, HostWord) {
    RowSink* sink = reinterpret_cast<RowSink*>(userData);
    sink->rows.emplace_back(row, row + sink->bytesPerRow);
    return ResultSuccess;
}

struct Loaded {
    int32_t result;
    Rows rows;
    FltBitmap bitmap;
};

// Loads bytes like a host; the bitmap storage and a palette the loader made are released, a palette
// the host preset is left alone.
Loaded loadBytes(const std::string& bytes, size_t bytesPerRow, uint32_t readBufferSize, const FltBitmap& preset) {
    const OpenedBytes file(bytes);
    Loaded out = {0, {}, preset};
    RowSink sink = {bytesPerRow, {}};
    FltLoadRequest request = {};
    request.fileName = file.path().c_str();
    request.bitmap = &out.bitmap;
    request.rowCallback = &keepRow;
    request.readBufferSize = readBufferSize;
    request.userData = reinterpret_cast<HostWord>(&sink);
    FltFileInfo info = {};
    info.format = FormatEpsRaster;
    out.result = loadHexRaster(&request, &info);
    out.rows = sink.rows;
    if (out.bitmap.palette != preset.palette) KernelDestroyPalette(out.bitmap.palette);
    KernelFreeBitmap(&out.bitmap);
    return out;
}

std::string imageCall(int32_t width, int32_t height, int32_t bits) {
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    return epsWithLines(
        {w + " " + h + " " + std::to_string(bits) + " [" + w + " 0 0 -" + h + " 0 " + h + "] {x} image"});
}

// A digit's value as the loader's rule gives it: a-f 10 to 15, then byte - 0x37 from 'A' on and
// byte - 0x30 below, both in 8 bits.
uint8_t ruleValue(uint8_t byte) {
    if (byte >= 'a' && byte <= 'f') return uint8_t(byte - 0x57);
    return uint8_t(byte >= 'A' ? byte - 0x37 : byte - 0x30);
}

bool isSkipped(uint8_t byte) { return byte == ' ' || byte == '\r' || byte == '\n'; }

Rows decodeByRule(const std::string& data, size_t bytesPerRow, size_t rowCount) {
    Rows rows(rowCount, std::vector<uint8_t>(bytesPerRow));
    size_t digit = 0;
    for (const char c : data) {
        if (digit == 2 * bytesPerRow * rowCount) break;
        if (isSkipped(uint8_t(c))) continue;
        uint8_t& target = rows[digit / (2 * bytesPerRow)][(digit % (2 * bytesPerRow)) / 2];
        target = digit % 2 == 0 ? uint8_t(ruleValue(uint8_t(c)) << 4) : uint8_t(target | ruleValue(uint8_t(c)));
        ++digit;
    }
    return rows;
}

// Runs of clean digits of both cases, long enough for wide decoding steps, each broken by a line end,
// a blank or a byte of any value.
std::string mixedDigits(size_t count, uint32_t seed) {
    static const char kClean[] = "0123456789ABCDEFabcdef";
    std::mt19937 generator(seed);
    std::string data;
    while (data.size() < count) {
        for (uint32_t run = generator() % 40; run > 0; --run) data += kClean[generator() % 22];
        const uint32_t pick = generator() % 3;
        if (pick == 0) {
            data += "\r\n";
        } else if (pick == 1) {
            data += ' ';
        } else {
            data += char(generator() % 256);
        }
    }
    return data;
}

TEST(HexRasterLoader, DecodesEveryByteByTheDigitRule) {
    const size_t width = 61;
    const size_t height = 4;
    for (const uint32_t seed : {1u, 2u, 3u}) {
        const std::string data = mixedDigits(2 * width * height * 2, seed);
        const Rows expected = decodeByRule(data, width, height);
        for (const uint32_t readSize : {1u, 5u, 16u, 33u, 4096u}) {
            const KernelSnapshot before;
            const Loaded got = loadBytes(imageCall(int32_t(width), int32_t(height), 8) + data, width, readSize, {});
            EXPECT_EQ(got.result, ResultSuccess) << "seed " << seed << " buffer " << readSize;
            EXPECT_EQ(got.rows, expected) << "seed " << seed << " buffer " << readSize;
            expectNothingHeld(before, "decoding");
        }
    }
}

// An image statement closed by "def" ends on the blank after it, so the samples may follow on the same
// line.
TEST(HexRasterLoader, ReadsSamplesThatFollowOnTheStatementsOwnLine) {
    const std::string file = epsWithLines({}) + "2 1 8 [2 0 0 -1 0 1] {x} /p {image} def 0AFF\r\nshowpage\r\n";
    const Loaded got = loadBytes(file, 2, 4096, {});
    EXPECT_EQ(got.result, ResultSuccess);
    EXPECT_EQ(got.rows, (Rows{{0x0A, 0xFF}}));
}

// Only a positive count makes a palette: a direct-colour bitmap with none keeps its palette field.
TEST(HexRasterLoader, LeavesThePaletteOfADirectColourBitmapWithoutACount) {
    const uintptr_t hostPalette = 0x1234;
    for (const int32_t count : {0, -2}) {
        const KernelSnapshot before;
        FltBitmap preset = {};
        preset.paletteCount = count;
        preset.palette = hostPalette;
        const std::string file = epsWithLines({"1 1 8 [1 0 0 -1 0 1] {x} false 3 colorimage"}) + "0A0B0C\r\n";
        const Loaded got = loadBytes(file, 3, 4096, preset);
        EXPECT_EQ(got.result, ResultSuccess) << count;
        EXPECT_EQ(got.rows, (Rows{{0x0A, 0x0B, 0x0C}})) << count;
        EXPECT_EQ(got.bitmap.paletteCount, count);
        EXPECT_EQ(got.bitmap.palette, hostPalette) << count;
        expectNothingHeld(before, "direct colour");
    }
}

// Beyond the identification's own, a load allocates its read buffer and its row buffer and nothing per
// row.
TEST(HexRasterLoader, AllocatesTwoBuffersWhateverTheHeight) {
    for (const int32_t height : {1, 40}) {
        const std::string file = imageCall(5, height, 8) + std::string(size_t(height) * 12, '7');
        const int32_t start = KernelTestAllocationCount();
        ASSERT_EQ(identifyBytes(file).result, ResultSuccess);
        const int32_t identification = KernelTestAllocationCount() - start;
        const int32_t beforeLoad = KernelTestAllocationCount();
        const Loaded got = loadBytes(file, 5, 64, {});
        EXPECT_EQ(got.result, ResultSuccess) << height;
        EXPECT_EQ(got.rows.size(), size_t(height));
        EXPECT_EQ(KernelTestAllocationCount() - beforeLoad, identification + 2) << height;
    }
}

}  // namespace
