// The host's side of fltLoad: the info callback that describes a file, and the row callback that
// converts each row as it arrives and hands it straight to the output file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filter/host_records.h"
#include "toolkit/harness/filter_module.h"
#include "toolkit/host/image_writer.h"
#include "toolkit/host/progress_meter.h"

struct LoadSession {
    const FilterModule* module = nullptr;
    ImageWriter* writer = nullptr;
    // The host's bitmap: its storage is the output file, so only its size is set, from the description.
    FltBitmap* bitmap = nullptr;
    // What the info callback last reported, kept for the output header: the rows arrive without it.
    FltFileInfo info = {};
    int32_t describeResult = 0;
    int32_t outputChannels = 0;
    int32_t nextRow = 0;
    bool started = false;
    std::vector<uint8_t> outputRow;
    // A bitmap whose rows come bottom first (rowOrder 2): the converted rows, kept until the last one
    // has come, then written top row first as the output files store them.
    std::vector<uint8_t> heldRows;
    std::string error;
    // Progress starts with the first row, when the size is known.
    std::FILE* progressStream = nullptr;
    ProgressMeter progress;
};

// The info callback carries no host word, so it finds its session through the calling thread.
struct LoadSessionScope {
    explicit LoadSessionScope(LoadSession* session);
    ~LoadSessionScope();
};

int32_t FLT_CALL describeForLoad(const char* fileName, FltFileInfo* info);
// userData is the LoadSession.
int32_t FLT_CALL takeLoadedRow(HostWord userData, FltBitmap* bitmap, uint8_t* row, int32_t rowFlags, int32_t rowIndex,
                               int32_t rowCount, HostWord arg);

// Converts one row of the file's layout (1, 4 or 8 bits through the palette, 24-bit RGB, 32-bit CMYK)
// to channels (1 or 3) samples per pixel; false for a layout it does not know.
bool convertLoadedRow(const uint8_t* row, int32_t width, int32_t bitsPerPixel, const uint8_t* paletteEntries,
                      int32_t paletteCount, int32_t channels, uint8_t* samples);
