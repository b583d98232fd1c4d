// fltInfoEx and fltLoadEx on arbitrary bytes: the static evaluator, the decode chains and the bitmap
// kinds, with both kinds of bitmap set-up and a row callback that may stop the load.
#include <cstdlib>

#include "filter/result_codes.h"
#include "fuzz/fuzz_support.h"
#include "toolkit/harness/standard_callbacks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const FilterModule wider = [] {
        FilterModule module = fuzzModule();
        useWiderReading(&module);
        return module;
    }();
    if (!wider.wider) std::abort();
    const uint8_t options = data[0];
    const int32_t stopAtRow = (options & 2) ? int32_t(data[1]) : -1;
    FuzzFiles files(data + 2, size - 2);

    const FltFileInfo identified = identifyInput(wider);
    GivenDescription description(identified);
    KeptRows kept = rowsLookedAt(identified);
    kept.stopAtRow = stopAtRow;
    FltBitmap bitmap = fuzzedBitmap(identified, options);
    FltLoadRequest request = keptRowsRequest(kFuzzInputName, &bitmap, &kept, 4096);
    const int32_t result = wider.load(&request);
    finishStoppableLoad(result, identified, stopAtRow, kept, &bitmap);
    return 0;
}
