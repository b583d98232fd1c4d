// A small host for the companion TIFF filter: loads ZPTIF80N.DLL from beside the test program, asks
// fltInfo about a file and loads it with fltLoad, keeping every row, flag and palette entry it got.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filter/host_records.h"
#include "tests/support/test_images.h"

using CompanionInfoEntry = int32_t(FLT_CALL*)(FltInfoRequest*);
using CompanionLoadEntry = int32_t(FLT_CALL*)(FltLoadRequest*);

struct Companion {
    void* library = nullptr;
    CompanionInfoEntry info = nullptr;
    CompanionLoadEntry load = nullptr;
};

// The process's one loaded companion; its entries are null when it cannot be loaded.
const Companion& companion();

struct DeliveredRow {
    std::vector<uint8_t> bytes;
    int32_t flags;
    int32_t index;
    int32_t count;
};

struct LoadOptions {
    int32_t stopAtRow = -1;          // the row callback answers 0 at this row
    uint32_t bitmapFlags = 0;        // FltBitmap.flags on entry
    int32_t presetPaletteCount = 0;  // FltBitmap.paletteCount on entry
};

struct LoadedImage {
    int32_t result = 0;
    int32_t rowBytes = 0;  // bytes of each row the host keeps, from the file's description
    std::vector<DeliveredRow> rows;
    FltBitmap bitmap{};            // as the load left it; storage and palette already released
    bool bitmapSetUp = false;      // the kernel gave the bitmap storage during the load
    std::vector<uint8_t> palette;  // the palette's entries, blue, green, red, 0 each
};

// fltInfo over a kernel handle of path; info zero-filled first. The handle is closed here, after checking
// that fltInfo left it open. The EPS module's entry may stand in for the companion's.
int32_t describeFile(const std::string& path, FltFileInfo* info, bool* handleLeftOpen = nullptr,
                     CompanionInfoEntry entry = nullptr);
// fltLoad of path, keeping rowBytes bytes of each row. The bitmap arrives bottom-up, mode 1; the host's
// info callback describes every file as a TIFF preview, which only the EPS module asks for.
LoadedImage hostLoad(const std::string& path, int32_t rowBytes, const LoadOptions& options = {},
                     CompanionLoadEntry entry = nullptr);
// The delivered rows as red, green, blue pixels, through the palette below 24 bits.
TestImage deliveredAsRgb(const LoadedImage& loaded, int32_t width, int32_t bitsPerPixel);
