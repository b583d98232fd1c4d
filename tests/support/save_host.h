// A host for save tests: an 8-bit image whose rows all differ, the three callbacks, and a record of
// what the module did with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filter/host_records.h"

// The words a host passes through; distinct so that a swapped argument shows.
constexpr HostWord kCallbackArg1 = 0x1111A001;
constexpr HostWord kCallbackArg2 = 0x2222B002;
constexpr HostWord kHostState = 0x3333C003;
// A host bit of its own in the flag word, which the module must leave alone.
constexpr uint32_t kHostFlags = 0x10;

using SaveEntry = int32_t(FLT_CALL*)(FltSaveRequest*);

struct SaveHost {
    SaveHost(int32_t width, int32_t height, const std::string& fileName);
    SaveHost(const SaveHost&) = delete;
    SaveHost& operator=(const SaveHost&) = delete;

    std::string fileName;
    FltBitmap source{};
    FltBitmap converted{};
    std::vector<std::vector<uint8_t>> storedRows;  // by row index, as the bitmap stores them
    std::vector<uint8_t> rowBuffer;
    FltSaveRequest request{};

    int32_t prepareResult = 1;
    int fetchFailsAt = -1;  // the fetch call, counted from 0, that answers fetchFailResult
    int32_t fetchFailResult = 0;

    std::vector<std::string> calls;           // "prepare", "fetch N", "release"
    std::vector<std::string> argumentFaults;  // every argument that was not what the host handed over
    int fetches = 0;
    int32_t blocksAtRelease = -1;   // live kernel blocks at the release, beyond those before the save
    int32_t handlesAtRelease = -1;  // open handles at the release, likewise
};

// Runs one save through entry (the module's fltSave unless told) and returns its result.
int32_t runSave(SaveHost& host, SaveEntry entry = nullptr);

// The lines of a file split at CR LF; a last piece without a line end is kept as it is.
std::vector<std::string> splitLines(const std::string& bytes);
