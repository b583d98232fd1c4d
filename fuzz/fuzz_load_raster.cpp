// fltLoad of format 16 on arbitrary bytes, with small and odd read buffer sizes, both kinds of bitmap
// set-up and a row callback that may stop the load.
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
    FltBitmap bitmap = fuzzedBitmap(identified, options);
    bitmap.paletteCount = (options & 4) ? 300 : 0;
    FltLoadRequest request = keptRowsRequest(kFuzzInputName, &bitmap, &kept, readBufferSize);
    const int32_t result = module.load(&request);
    finishStoppableLoad(result, identified, stopAtRow, kept, &bitmap);
    return 0;
}
