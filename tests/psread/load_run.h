// Loading a file like a host in the loader's tests: the rows, flags and bitmap fields the loader gave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filter/host_records.h"
#include "tests/support/test_images.h"

constexpr HostWord kRowArg = 0x5EED;
constexpr uint32_t kDefaultReadSize = 4096;

struct RowLog {
    size_t bytesPerRow = 0;
    int32_t stopAtRow = -1;  // the callback answers stopResult on this row
    int32_t stopResult = 0;
    FltBitmap* bitmap = nullptr;
    ByteRows rows;
    std::vector<int32_t> flags;
    bool argumentsRight = true;
    std::string* journal = nullptr;  // when set, each row appends its index, as a digit
};

// The host's row callback: records each row in the RowLog that userData points to.
int32_t FLT_CALL recordRow(HostWord userData, FltBitmap* bitmap, uint8_t* row, int32_t rowFlags, int32_t rowIndex,
                           int32_t rowCount, HostWord arg);

struct LoadRun {
    int32_t result = 0;
    RowLog log;
    FltBitmap bitmap = {};
    FltFileInfo info = {};
    std::vector<uint8_t> palette;  // the entries of the palette made, if any
    bool bitmapSetUp = false;
};

struct LoadSetup {
    // The record the host's info callback gave, format 16 in any case.
    FltFileInfo hostInfo = {};
    uint32_t readBufferSize = kDefaultReadSize;
    size_t bytesPerRow = 0;
    FltBitmap bitmap = {};
    int32_t stopAtRow = -1;
    int32_t stopResult = 0;
    std::string* journal = nullptr;
};

// Loads the file like a host and hands back what it saw; the bitmap storage and palette are released.
LoadRun hostLoad(const std::string& path, const LoadSetup& setup);
LoadRun loadBytes(const std::string& bytes, const LoadSetup& setup);
