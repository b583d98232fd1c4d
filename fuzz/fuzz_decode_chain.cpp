// A decode chain of up to four filters with arbitrary parameters over arbitrary bytes, read through a
// kernel file in pieces of arbitrary size to its end, then closed; a second chain is opened where the
// first left the input, as GIMP's per-row filters do.
//   byte 0: filters (bits 0-1, plus one), read size (bits 2-3), input buffer (bits 4-5)
//   three bytes a filter: its kind, then two bytes of parameters; the rest is the data.
#include <cstdlib>

#include "filter/result_codes.h"
#include "fuzz/fuzz_support.h"
#include "kernel/kernel_services.h"
#include "psfilters/decode_chain.h"

namespace {

// Enough for every filter to show its end or its damage; endless ones are cut off here.
constexpr uint32_t kMostDecoded = 4u << 20;

ChainLink filterFrom(const uint8_t* bytes) {
    static const FilterKind kKinds[] = {FilterKind::AsciiHex, FilterKind::Ascii85, FilterKind::RunLength,
                                        FilterKind::Lzw,      FilterKind::Flate,   FilterKind::Dct,
                                        FilterKind::CcittFax};
    static const int32_t kPredictors[] = {1, 2, 10, 15};
    static const int32_t kBits[] = {1, 2, 4, 8, 16, 3};
    static const int32_t kFaxK[] = {-1, 0, 1, 4};
    static const int32_t kFaxColumns[] = {1, 8, 61, 1728, 1000, 0, 1 << 20, 1 << 21};
    ChainLink link;
    link.kind = kKinds[bytes[0] % 7];
    const uint8_t a = bytes[1], b = bytes[2];
    FilterParams& params = link.params;
    params.predictor = kPredictors[a % 4];
    params.earlyChange = (a >> 2) % 3;
    params.colors = 1 + (a >> 4) % 4;
    params.bitsPerComponent = kBits[b % 6];
    params.columns = 1 + (b >> 3) * 2;
    params.k = kFaxK[a % 4];
    params.faxColumns = kFaxColumns[(a >> 2) % 8];
    params.faxRows = b % 8;
    params.blackIs1 = (b & 0x08) != 0;
    params.encodedByteAlign = (b & 0x10) != 0;
    params.endOfBlock = (b & 0x20) == 0;
    params.colorTransform = int32_t((a >> 5) % 4) - 1;
    return link;
}

// Reads the chain to its end: its outcome in words.
void readChain(ByteInput* input, const ChainLink* filters, int32_t count, uint32_t step, const char* name) {
    DecodeChain* chain = nullptr;
    const int32_t opened = openDecodeChain(input, filters, count, &chain);
    if (opened != ResultSuccess) {
        if (chain != nullptr) std::abort();
        noteOutcome("%s=%d", name, int(opened));
        return;
    }
    uint8_t* buffer = static_cast<uint8_t*>(KernelAlloc(step));
    if (buffer == nullptr) std::abort();
    uint32_t total = 0, sum = 0;
    int32_t result = ResultSuccess;
    while (total < kMostDecoded) {
        uint32_t delivered = 0;
        result = readDecoded(chain, buffer, step, &delivered);
        if (delivered > step || (result == ResultSuccess && delivered != step)) std::abort();
        sum = sum * 31 + byteChecksum(buffer, delivered);
        total += delivered;
        if (result != ResultSuccess) break;
    }
    closeDecodeChain(chain);
    KernelFree(buffer);
    noteOutcome("%s=1 read=%d bytes=%u sum=%08x", name, int(result), unsigned(total), unsigned(sum));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int32_t count = 1 + (data[0] & 3);
    static const uint32_t kSteps[] = {1, 7, 61, 4096};
    static const uint32_t kBuffers[] = {1, 13, 4096, 65536};
    const uint32_t step = kSteps[(data[0] >> 2) & 3];
    const uint32_t bufferSize = kBuffers[(data[0] >> 4) & 3];
    const size_t head = 1 + 3 * size_t(count);
    if (size < head) return 0;
    ChainLink filters[4];
    for (int32_t i = 0; i < count; ++i) filters[i] = filterFrom(data + 1 + 3 * i);
    FuzzFiles files(data + head, size - head);
    const int32_t handle = KernelOpen(kFuzzInputName, kOpenBinary, kPermissionRead);
    if (handle < 0) std::abort();
    ByteInput input;
    if (startFileInput(&input, handle, bufferSize) != ResultSuccess) std::abort();
    readChain(&input, filters, count, step, "open");
    // Where the first chain left the input: the file's position less what the buffer holds unread.
    if (input.start > input.end) std::abort();
    const int32_t at = KernelSeek(handle, 0, kSeekFromCurrent) - int32_t(input.end - input.start);
    if (at < 0 || size_t(at) > size - head) std::abort();
    readChain(&input, filters, count, step, "again");
    noteOutcome("at=%d", int(at));
    releaseInput(&input);
    KernelClose(handle);
    return 0;
}
