#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "filter/result_codes.h"
#include "toolkit/host/file_description.h"
#include "toolkit/kernel/kernel_toolkit.h"

const FilterModule& fuzzModule() {
    static const FilterModule module = [] {
        FilterModule loaded;
        std::string error;
        if (!loadFilterModule(hostProgramFolder() + "/ZPEPS80N.DLL", &loaded, &error)) {
            std::fprintf(stderr, "fuzz: %s\n", error.c_str());
            std::abort();
        }
        return loaded;
    }();
    return module;
}

FuzzFiles::FuzzFiles(const uint8_t* data, size_t size)
    : blocks_(KernelTestLiveBlocks()),
      handles_(KernelTestOpenHandles()),
      bitmaps_(KernelTestLiveBitmaps()),
      palettes_(KernelTestLivePalettes()),
      scope_(&files_) {
    files_.put(kFuzzInputName, std::vector<uint8_t>(data, data + size));
}

FuzzFiles::~FuzzFiles() {
    const bool clean = KernelTestLiveBlocks() == blocks_ && KernelTestOpenHandles() == handles_ &&
                       KernelTestLiveBitmaps() == bitmaps_ && KernelTestLivePalettes() == palettes_ &&
                       files_.openHandles() == 0 && scope_.hooksInPlace();
    if (!clean) {
        std::fprintf(stderr,
                     "fuzz: left behind: blocks %d -> %d, handles %d -> %d, memory handles %d, bitmaps %d -> %d, "
                     "palettes %d -> %d, hooks %s\n",
                     blocks_, KernelTestLiveBlocks(), handles_, KernelTestOpenHandles(), files_.openHandles(),
                     bitmaps_, KernelTestLiveBitmaps(), palettes_, KernelTestLivePalettes(),
                     scope_.hooksInPlace() ? "in place" : "exchanged");
        std::abort();
    }
}

int32_t identifyWith(const FilterModule& module, const char* name, FltFileInfo* info) {
    const int32_t result = describeFile(module, name, info);
    if (result == ResultOpenError) std::abort();  // the file is in memory: it always opens
    return result;
}
