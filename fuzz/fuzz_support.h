// What every fuzz target shares: the module loaded as a host loads it, inputs as files, and the proof
// after every input that nothing was left behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "filter/host_records.h"

struct FuzzModule {
    int32_t(FLT_CALL* info)(FltInfoRequest*);
    int32_t(FLT_CALL* load)(FltLoadRequest*);
    int32_t(FLT_CALL* save)(FltSaveRequest*);
};

// Loads ZPEPS80N.DLL from the fuzzer's own folder; aborts when it cannot.
const FuzzModule& fuzzModule();

// A file of this process's own in a memory-backed folder, rewritten for every input.
const std::string& fuzzFilePath(const char* tag);
void writeFuzzFile(const std::string& path, const uint8_t* data, size_t size);

// Remembers the kernel's counts before an input and aborts when an input leaves a block live, a handle
// open or a hook exchanged.
struct KernelCountsGuard {
    KernelCountsGuard();
    ~KernelCountsGuard();
    int32_t blocks;
    int32_t handles;
    int32_t bitmaps;
    int32_t palettes;
};

// fltInfo on a file the host opens itself.
int32_t identifyWith(const FuzzModule& module, const std::string& path, FltFileInfo* info);
