// fltLoad of format 63 on arbitrary bytes: the bytes as a whole file when they carry the binary magic,
// otherwise as the TIFF section behind a well-formed binary header.
#include <cstring>
#include <vector>

#include "filter/result_codes.h"
#include "fuzz/fuzz_support.h"
#include "toolkit/harness/standard_callbacks.h"

namespace {

// A few compressed bytes may describe rows of megabytes; a fuzz input has no time for millions of them,
// so the host stops such a load once it has seen 16 MB of rows, as an impatient user would.
constexpr int64_t kBytesWorthLooking = 16 << 20;

void putLittle32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FilterModule& module = fuzzModule();
    std::vector<uint8_t> file;
    if (size >= 4 && std::memcmp(data, "\xC5\xD0\xD3\xC6", 4) == 0) {
        file.assign(data, data + size);
    } else {
        file = {0xC5, 0xD0, 0xD3, 0xC6};
        putLittle32(file, 0);
        putLittle32(file, 0);
        putLittle32(file, 0);
        putLittle32(file, 0);
        putLittle32(file, 30);
        putLittle32(file, uint32_t(size));
        file.push_back(0xFF);
        file.push_back(0xFF);
        file.insert(file.end(), data, data + size);
    }
    FuzzFiles files(file.data(), file.size());

    const FltFileInfo identified = identifyInput(module);
    FltFileInfo described = identified;
    described.format = FormatEpsPreview;
    GivenDescription description(described);
    KeptRows kept = rowsLookedAt(identified);
    kept.stopAfterBytes = kBytesWorthLooking;
    FltBitmap bitmap = {};
    bitmap.flags = kBitmapStorageReady;
    FltLoadRequest request = keptRowsRequest(kFuzzInputName, &bitmap, &kept, 4096);
    const int32_t result = module.load(&request);
    noteAndReleaseLoad(result, kept, &bitmap);
    return 0;
}
