// fltInfo on arbitrary bytes: PostScript text, binary headers (with the companion beside the module)
// and anything else.
#include <cstdlib>

#include "filter/result_codes.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FilterModule& module = fuzzModule();
    FuzzFiles files(data, size);
    FltFileInfo info = {};
    const int32_t result = identifyWith(module, kFuzzInputName, &info);
    noteDescription("info", result, info);
    if (result != ResultSuccess && result != ResultNotRecognized && result != ResultNoMemory) std::abort();
    if (result == ResultSuccess && info.format != FormatEpsRaster && info.format != FormatEpsPreview) std::abort();
    return 0;
}
