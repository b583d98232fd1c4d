// The test host's side of the companion's interface.
#include "tests/tiff/companion_host.h"

#include <gtest/gtest.h>

#include "tests/support/module_library.h"
#include "tests/support/test_files.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

// Plays the host to the companion's two entry points and keeps what comes back. describeFile gives
// the info entry an open kernel handle; hostLoad gives the load entry a path, a bitmap and
// recordRow, which appends a copy of each row to the LoadedImage reached through userData.
// deliveredAsRgb then turns those rows and the copied palette into pixels a test can compare.
Companion openCompanion() {
    Companion loaded;
    loaded.library = openLibrary(programFolder() + "/ZPTIF80N.DLL");
    loaded.info = reinterpret_cast<CompanionInfoEntry>(libraryExport(loaded.library, "fltInfo"));
    loaded.load = reinterpret_cast<CompanionLoadEntry>(libraryExport(loaded.library, "fltLoad"));
    return loaded;
}

struct RowRecorder {
    LoadedImage* loaded;
    int32_t stopAtRow;
};

// The row is stored before the answer is chosen, so stopping at row 2 leaves three rows recorded.
// The default stopAtRow of -1 matches no row counted from 0.
int32_t FLT_CALL recordRow(HostWord userData, FltBitmap*, uint8_t* row, int32_t flags, int32_t index, int32_t count,
                           HostWord arg) {
    RowRecorder* recorder = reinterpret_cast<RowRecorder*>(userData);
    if (arg != userData + 1) return -100;  // the callback argument must come back unchanged
    recorder->loaded->rows.push_back(
        DeliveredRow{std::vector<uint8_t>(row, row + recorder->loaded->rowBytes), flags, index, count});
    return index == recorder->stopAtRow ? 0 : 1;
}

int32_t FLT_CALL describeAsPreview(const char*, FltFileInfo* info) {
    *info = FltFileInfo{};
    info->format = 63;
    return 1;
}

}  // namespace

const Companion& companion() {
    static const Companion loaded = openCompanion();
    return loaded;
}

int32_t describeFile(const std::string& path, FltFileInfo* info, bool* handleLeftOpen, CompanionInfoEntry entry) {
    *info = FltFileInfo{};
    const int32_t handle = KernelOpen(path.c_str(), kOpenBinary, kPermissionRead);
    if (handle < 0) return -1000;
    FltInfoRequest request{};
    request.fileHandle = handle;
    request.fileInfo = info;
    // Counted after the open, so the request's own handle is included; an entry that closes it or
    // leaves one more open changes the count.
    const int32_t handles = KernelTestOpenHandles();
    const int32_t result = (entry != nullptr ? entry : companion().info)(&request);
    if (handleLeftOpen != nullptr) *handleLeftOpen = KernelTestOpenHandles() == handles;
    KernelClose(handle);
    return result;
}

LoadedImage hostLoad(const std::string& path, int32_t rowBytes, const LoadOptions& options, CompanionLoadEntry entry) {
    LoadedImage loaded;
    loaded.rowBytes = rowBytes;
    RowRecorder recorder{&loaded, options.stopAtRow};
    FltBitmap bitmap{};
    bitmap.flags = options.bitmapFlags;
    bitmap.paletteCount = options.presetPaletteCount;
    bitmap.rowOrder = kRowOrderBottomUp;
    bitmap.mode = 1;
    FltLoadRequest request{};
    request.fileName = path.c_str();
    request.bitmap = &bitmap;
    request.rowCallback = recordRow;
    // The recorder lives in this stack frame, so the pointer is good only until the entry returns.
    request.userData = reinterpret_cast<HostWord>(&recorder);
    request.rowCallbackArg = request.userData + 1;
    request.infoCallback = describeAsPreview;
    loaded.result = (entry != nullptr ? entry : companion().load)(&request);
    int32_t count = 0;
    // The palette is copied and the storage noted before both are released below. loaded.bitmap is
    // taken after that, for checking fields such as rowOrder, not for reaching pixels.
    const uint8_t* entries = KernelPaletteEntries(bitmap.palette, &count);
    if (entries != nullptr) loaded.palette.assign(entries, entries + size_t(count) * 4);
    loaded.bitmapSetUp = bitmap.storage != nullptr;
    KernelDestroyPalette(bitmap.palette);
    KernelFreeBitmap(&bitmap);
    loaded.bitmap = bitmap;
    return loaded;
}

TestImage deliveredAsRgb(const LoadedImage& loaded, int32_t width, int32_t bitsPerPixel) {
    TestImage image;
    image.width = width;
    image.bitsPerPixel = 24;
    image.height = int32_t(loaded.rows.size());
    for (const DeliveredRow& row : loaded.rows) {
        for (int32_t x = 0; x < width; ++x) {
            if (bitsPerPixel == 24) {
                image.rows.insert(image.rows.end(), &row.bytes[size_t(x) * 3], &row.bytes[size_t(x) * 3 + 3]);
                continue;
            }
            // Pixels are packed from the high bit down. At 4 bits, x = 3 gives bit 12: byte 1,
            // shifted by 8 - 4 - 4 = 0. At 1 bit, x = 9 gives byte 1 shifted by 6.
            const int32_t bit = x * bitsPerPixel;
            const uint32_t mask = (1u << bitsPerPixel) - 1;
            const uint32_t index = (row.bytes[size_t(bit / 8)] >> (8 - bitsPerPixel - bit % 8)) & mask;
            // Index 16 with a 16-entry palette needs 68 bytes where 64 exist. A black pixel then
            // keeps the later pixels in their places.
            if ((index + 1) * 4 > loaded.palette.size()) {
                ADD_FAILURE() << "index " << index << " outside a palette of " << loaded.palette.size() / 4;
                image.rows.insert(image.rows.end(), {0, 0, 0});
                continue;
            }
            const uint8_t* entry = &loaded.palette[index * 4];
            image.rows.insert(image.rows.end(), {entry[2], entry[1], entry[0]});
        }
    }
    return image;
}
