// What every fuzz target shares: the module loaded as a host loads it, inputs as files in memory, and
// the proof after every input that nothing was left behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "filter/host_records.h"
#include "toolkit/harness/filter_module.h"
#include "toolkit/harness/memory_files.h"
#include "toolkit/harness/standard_callbacks.h"

// Loads ZPEPS80N.DLL from the program's own folder, once; aborts when it cannot.
const FilterModule& fuzzModule();

// The name the input is known by while its FuzzFiles stand.
constexpr const char* kFuzzInputName = "fuzz-input.eps";

// The input as a file in memory, and the kernel's file services of the calling thread pointed at it.
// On leaving, aborts when the input left a block live, a handle open or a hook exchanged.
class FuzzFiles {
public:
    FuzzFiles(const uint8_t* data, size_t size);
    ~FuzzFiles();
    FuzzFiles(const FuzzFiles&) = delete;
    FuzzFiles& operator=(const FuzzFiles&) = delete;
    MemoryFiles& files() { return files_; }

private:
    int32_t blocks_;
    int32_t handles_;
    int32_t bitmaps_;
    int32_t palettes_;
    MemoryFiles files_;
    MemoryFileScope scope_;
};

// fltInfo on a file the host opens itself.
int32_t identifyWith(const FilterModule& module, const char* name, FltFileInfo* info);
// The input identified, its description noted; what the module reported, untouched on failure.
FltFileInfo identifyInput(const FilterModule& module);
// Rows of the described size, summed and counted but not kept, as a host that only looks would.
KeptRows rowsLookedAt(const FltFileInfo& info);
// Notes a load's result, the rows it handed over and the bitmap after it, then releases what the
// kernel set up for the bitmap.
void noteAndReleaseLoad(int32_t result, const KeptRows& rows, FltBitmap* bitmap);

// The bitmap a fuzzed text load fills: storage the host sets up itself when options bit 0 asks or the
// image is large (a real host would stream it), and the mode from the options' high four bits.
FltBitmap fuzzedBitmap(const FltFileInfo& identified, uint8_t options);
// Ends a fuzzed load that may be stopped at stopAtRow (-1 for none): aborts when the module handed over
// several rows in one call or ignored the callback's stop, then notes and releases it.
void finishStoppableLoad(int32_t result, const FltFileInfo& identified, int32_t stopAtRow, const KeptRows& rows,
                         FltBitmap* bitmap);

// What an input did, in words, for the replay program's table: result codes, the records the module
// filled and checksums of the rows and files it made. Nothing is kept while fuzzing.
#if defined(_WIN32)
void noteOutcome(const char* format, ...);
#else
void noteOutcome(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif
// The fields of a description, and of a bitmap after a load with its palette's entries summed.
void noteDescription(const char* what, int32_t result, const FltFileInfo& info);
void noteBitmap(const FltBitmap& bitmap);
// A checksum of bytes that every target computes alike.
uint32_t byteChecksum(const uint8_t* bytes, size_t count);
// Where notes go: the replay program points this at each input's line; null while fuzzing.
void collectOutcomesInto(std::string* line);
