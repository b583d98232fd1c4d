/*
 * Calls a module's info and load over a file held in memory and gathers the answers, the pixels
 * and the state of the kernel's counters in a Reading. A global test environment loads the library
 * before the tests run, and the pair from widerPair is a changed copy of that one module. readFile
 * goes through readOnce, a second time when something seems to be left over. asColour and
 * firstDifference then serve to compare the pixels with an expected image.
 */
#include "tests/producers/wider_reading.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "filter/result_codes.h"
#include "tests/support/module_library.h"
#include "tests/support/test_files.h"
#include "toolkit/harness/file_description.h"
#include "toolkit/harness/memory_files.h"
#include "toolkit/harness/standard_callbacks.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

constexpr const char* kFileName = "producer-file.eps";

// Filled by SetUp, so it holds no module yet while static objects are initialised.
FilterModule loadedModule;

class ModuleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(loadModuleLibrary(programFolder() + "/ZPEPS80N.DLL", &loadedModule)); }
    void TearDown() override { unloadModuleLibrary(&loadedModule); }
};

// The variable exists for its initialiser, which registers the environment before the tests are
// run. GoogleTest owns the object and deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ModuleEnvironment);

// The pixels of one delivered row as the host sees them, through the palette for 1, 4 and 8 bits.
void appendRow(const std::vector<uint8_t>& row, int32_t width, int32_t bitsPerPixel, const uint8_t* palette,
               int32_t paletteCount, HeldImage* image) {
    for (int32_t x = 0; x < width; ++x) {
        if (bitsPerPixel == 24 || bitsPerPixel == 32) {
            const int32_t bytes = bitsPerPixel / 8;
            // Without a palette the bytes are taken in the order the row holds them.
            image->samples.insert(image->samples.end(), row.begin() + x * bytes, row.begin() + (x + 1) * bytes);
            continue;
        }
        const int32_t perByte = 8 / bitsPerPixel;
        // The leftmost pixel is in the highest bits. At 1 bit, pixel 10 is in byte 1 with a shift
        // of 8 - 1 * 3 = 5; at 4 bits, pixel 3 is the low half of byte 1, shift 0.
        const int32_t shift = 8 - bitsPerPixel * (x % perByte + 1);
        const int32_t index = (row[x / perByte] >> shift) & ((1 << bitsPerPixel) - 1);
        // A missing palette comes with a count of 0, so this test also keeps the null pointer from
        // being read.
        if (index < paletteCount) {
            const uint8_t* entry = palette + index * 4;  // blue, green, red, 0
            image->samples.insert(image->samples.end(), {entry[2], entry[1], entry[0]});
        } else {
            // Outside the palette: a sample no expected image holds in all three channels at once.
            image->samples.insert(image->samples.end(), {uint8_t(index), 0x5A, 0xA5});
        }
    }
}

}  // namespace

const FilterModule& moduleUnderTest() { return loadedModule; }

FilterModule widerPair() {
    FilterModule pair = loadedModule;
    useWiderReading(&pair);
    // Null pointers make readOnce report a failure instead of calling the ordinary pair by
    // mistake.
    if (!pair.wider) {
        pair.info = nullptr;
        pair.load = nullptr;
    }
    return pair;
}

namespace {

Reading readOnce(const FilterModule& pair, const std::vector<uint8_t>& bytes, bool forceLoad) {
    Reading reading;
    if (pair.info == nullptr || pair.load == nullptr) {
        ADD_FAILURE() << "the module lacks the pair";
        return reading;
    }
    // Counted before the module is called: the check at the end compares with these numbers, not
    // with zero, since the module may hold blocks of its own between calls.
    const int32_t blocks = KernelTestLiveBlocks();
    const int32_t bitmaps = KernelTestLiveBitmaps();
    const int32_t palettes = KernelTestLivePalettes();
    MemoryFiles files;
    files.put(kFileName, bytes);
    {
        MemoryFileScope scope(&files);
        KernelTestResetPeakLiveBytes();
        reading.infoResult = describeFile(pair, kFileName, &reading.info);
        if (reading.infoResult == ResultSuccess || forceLoad) {
            FltFileInfo described = reading.info;
            // A forced load needs some description even after a refused info. The sizes info left
            // are kept if all are positive, otherwise one pixel of 8 bits stands in.
            if (reading.infoResult != ResultSuccess) {
                described.format = FormatEpsRaster;
                if (described.width <= 0 || described.height <= 0 || described.bitsPerPixel <= 0) {
                    described.width = described.height = 1;
                    described.bitsPerPixel = 8;
                }
            }
            GivenDescription description(described);
            KeptRows kept;
            // Rounded up to whole bytes: 61 pixels of 1 bit take (61 + 7) / 8 = 8. The 64-bit
            // product keeps a huge declared width from overflowing.
            kept.bytesPerRow = (int64_t(described.width) * described.bitsPerPixel + 7) / 8;
            // Rows of a declared size no real file of the set has are counted, not kept.
            kept.keepBytes = int64_t(described.width) * described.height <= (1 << 22);
            FltBitmap bitmap = {};
            bitmap.flags = kBitmapStorageReady;
            FltLoadRequest request = keptRowsRequest(kFileName, &bitmap, &kept, 4096);
            reading.loaded = true;
            reading.loadResult = pair.load(&request);
            reading.rowsSeen = kept.rowsSeen;
            reading.rowChecksum = kept.checksum;
            int32_t paletteCount = 0;
            const uint8_t* palette =
                bitmap.palette != 0 ? KernelPaletteEntries(bitmap.palette, &paletteCount) : nullptr;
            const int32_t bits = described.bitsPerPixel;
            const bool hostDepth = bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
            if (reading.loadResult == ResultSuccess && kept.keepBytes && hostDepth) {
                reading.image.width = described.width;
                // The height is the number of rows that came, not the declared one, so a short
                // delivery shows up as a difference in height.
                reading.image.height = int32_t(kept.rows.size());
                reading.image.channels = bits == 32 ? 4 : 3;
                for (const std::vector<uint8_t>& row : kept.rows) {
                    appendRow(row, described.width, bits, palette, palette != nullptr ? paletteCount : 0,
                              &reading.image);
                }
            }
            // Palette and bitmap are given back only after the rows were converted through the
            // palette, and before the live counts are compared.
            if (bitmap.palette != 0) KernelDestroyPalette(bitmap.palette);
            KernelFreeBitmap(&bitmap);
        }
        reading.peakBytes = KernelTestPeakLiveBytes();
        // Asked while the scope still stands, because its end is the end of the hooks it watches.
        reading.releasedAll = scope.hooksInPlace() && files.openHandles() == 0;
    }
    reading.releasedAll = reading.releasedAll && KernelTestLiveBlocks() == blocks &&
                          KernelTestLiveBitmaps() == bitmaps && KernelTestLivePalettes() == palettes;
    return reading;
}

}  // namespace

// The second answer is returned as it is, so a leak that repeats still arrives with releasedAll
// false.
Reading readFile(const FilterModule& pair, const std::vector<uint8_t>& bytes, bool forceLoad) {
    const Reading reading = readOnce(pair, bytes, forceLoad);
    if (reading.releasedAll) return reading;
    // A thread the system starts meanwhile (wine64 does) gets its per-thread block from the module, which
    // the count of live blocks cannot tell from a leak; a leak comes back when the same file is read
    // again, such a thread's block does not.
    return readOnce(pair, bytes, forceLoad);
}

HeldImage asColour(const HeldImage& image) {
    if (image.channels != 1) return image;
    HeldImage colour = image;
    colour.channels = 3;
    colour.samples.clear();
    for (uint8_t grey : image.samples) colour.samples.insert(colour.samples.end(), {grey, grey, grey});
    return colour;
}

// The index counts samples, not pixels: 7 in a three-channel image is the second channel of pixel
// 2. Images of different shape give 0, the same as a difference in the first sample; two empty
// images of equal shape give -1.
int64_t firstDifference(const HeldImage& a, const HeldImage& b, int32_t tolerance) {
    if (a.width != b.width || a.height != b.height || a.channels != b.channels ||
        a.samples.size() != b.samples.size()) {
        return 0;
    }
    for (size_t i = 0; i < a.samples.size(); ++i) {
        if (std::abs(int32_t(a.samples[i]) - int32_t(b.samples[i])) > tolerance) return int64_t(i);
    }
    return -1;
}
