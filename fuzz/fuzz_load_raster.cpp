// fltLoad of format 16 on arbitrary bytes, with small and odd read buffer sizes, both kinds of bitmap
// set-up and a row callback that may stop the load.
#include <cstdlib>

#include "filter/result_codes.h"
#include "fuzz/fuzz_support.h"
#include "toolkit/harness/standard_callbacks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const FilterModule& module = fuzzModule();
    const uint32_t readBufferSize = 1 + (uint32_t(data[0]) | uint32_t(data[1]) << 8) % 5000;
    const uint8_t options = data[2];
    const int32_t stopAtRow = (options & 2) ? int32_t(data[3]) : -1;
    FuzzFiles files(data + 4, size - 4);

    const FltFileInfo identified = identifyInput(module);
    FltFileInfo described = identified;
    described.format = FormatEpsRaster;
    GivenDescription description(described);
    KeptRows kept = rowsLookedAt(identified);
    kept.stopAtRow = stopAtRow;
    FltBitmap bitmap = {};
    // Large images go to a streaming host, as a real one would not hold them.
    const bool small = int64_t(identified.width) * identified.height <= (1 << 20);
    bitmap.flags = (options & 1) || !small ? kBitmapStorageReady : 0;
    bitmap.mode = options >> 4;
    bitmap.paletteCount = (options & 4) ? 300 : 0;
    FltLoadRequest request = keptRowsRequest(kFuzzInputName, &bitmap, &kept, readBufferSize);
    const int32_t result = module.load(&request);
    if (kept.callsOfSeveralRows != 0) std::abort();
    if (result == ResultSuccess && identified.height > 0 && stopAtRow >= 0 && stopAtRow < identified.height) {
        std::abort();  // the callback's stop was not passed on
    }
    noteAndReleaseLoad(result, kept, &bitmap);
    return 0;
}
