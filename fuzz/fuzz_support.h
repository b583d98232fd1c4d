// What every fuzz target shares: the module loaded as a host loads it, inputs as files in memory, and
// the proof after every input that nothing was left behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "filter/host_records.h"
#include "toolkit/host/filter_module.h"
#include "toolkit/host/memory_files.h"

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
