// fltSave with arbitrary sizes, row orders and callback results. A save that succeeds must read back
// through the module's own loader with exactly the rows written.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "filter/result_codes.h"
#include "fuzz/fuzz_support.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

struct Plan {
    int32_t width, height, convertedWidth, rowOrder, prepareResult, failingRow, fetchFailure;
    const uint8_t* pixels;
    size_t pixelCount;
};

struct Host {
    const Plan* plan;
    FltBitmap converted;
    std::vector<uint8_t> rowBuffer;
    int prepares = 0, releases = 0, fetches = 0;
};

uint8_t pixel(const Plan& plan, int32_t row, int32_t column) {
    if (plan.pixelCount == 0) return uint8_t(row * 31 + column);
    return plan.pixels[(size_t(row) * 131 + size_t(column)) % plan.pixelCount];
}

int32_t FLT_CALL prepare(FltBitmap*, FltBitmap** converted, int32_t bits, uint32_t* flags, uint8_t** rowBuffer,
                         int32_t, HostWord arg1, HostWord, HostWord* state) {
    Host* host = reinterpret_cast<Host*>(arg1);
    ++host->prepares;
    if (bits != 8 || (*flags & kSaveFlagConverting) == 0) std::abort();
    host->converted = FltBitmap{};
    host->converted.width = host->plan->convertedWidth;
    host->converted.height = host->plan->height;
    host->rowBuffer.assign(size_t(host->plan->convertedWidth), 0);
    *converted = &host->converted;
    *rowBuffer = host->rowBuffer.data();
    *state = arg1;
    return host->plan->prepareResult;
}

int32_t FLT_CALL fetch(FltBitmap*, FltBitmap* converted, uint8_t* rowBuffer, int32_t rowIndex, int32_t, uint32_t,
                       HostWord, HostWord, HostWord state) {
    Host* host = reinterpret_cast<Host*>(state);
    if (converted != &host->converted || rowIndex < 0 || rowIndex >= host->plan->height) std::abort();
    if (host->fetches++ == host->plan->failingRow) return host->plan->fetchFailure;
    for (int32_t c = 0; c < host->plan->convertedWidth; ++c) rowBuffer[c] = pixel(*host->plan, rowIndex, c);
    return ResultSuccess;
}

int32_t FLT_CALL release(FltBitmap*, FltBitmap**, uint32_t*, uint8_t**, HostWord* state) {
    if (*state != 0) ++reinterpret_cast<Host*>(*state)->releases;
    return 0;
}

thread_local const Plan* readBackPlan = nullptr;
thread_local FltFileInfo readBackInfo;

int32_t FLT_CALL describe(const char*, FltFileInfo* info) {
    std::memcpy(info, &readBackInfo, sizeof readBackInfo);
    return ResultSuccess;
}

int32_t FLT_CALL compareRow(HostWord, FltBitmap*, uint8_t* row, int32_t, int32_t rowIndex, int32_t, HostWord) {
    const Plan& plan = *readBackPlan;
    // The file holds the top row first; a bottom-up source gave it from its last index.
    const int32_t sourceRow = plan.rowOrder == kRowOrderBottomUp ? plan.height - 1 - rowIndex : rowIndex;
    for (int32_t c = 0; c < plan.width; ++c) {
        if (row[c] != pixel(plan, sourceRow, c)) std::abort();
    }
    return ResultSuccess;
}

void readBack(const FuzzModule& module, const std::string& path, const Plan& plan) {
    if (identifyWith(module, path, &readBackInfo) != ResultSuccess) std::abort();
    if (readBackInfo.format != FormatEpsRaster || readBackInfo.width != plan.width ||
        readBackInfo.height != plan.height || readBackInfo.bitsPerPixel != 8) {
        std::abort();
    }
    readBackPlan = &plan;
    FltBitmap bitmap = {};
    bitmap.flags = kBitmapStorageReady;
    FltLoadRequest request = {};
    request.fileName = path.c_str();
    request.bitmap = &bitmap;
    request.rowCallback = &compareRow;
    request.infoCallback = &describe;
    request.readBufferSize = 1 + uint32_t(plan.width % 97);
    if (module.load(&request) != ResultSuccess) std::abort();
    KernelDestroyPalette(bitmap.palette);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    static const int32_t kPrepareResults[] = {1, 1, 1, 2, 0, -3};
    static const int32_t kFetchFailures[] = {0, 2, -1, -9};
    Plan plan;
    plan.width = int32_t((data[0] | data[1] << 8) % 400);
    plan.height = int32_t(data[2] % 40);
    plan.convertedWidth = (data[3] & 0x80) ? int32_t(data[3] & 0x7F) : plan.width;
    plan.rowOrder = data[4] % 3;
    plan.prepareResult = kPrepareResults[data[5] % 6];
    plan.failingRow = (data[6] & 0x80) ? int32_t(data[6] & 0x3F) : -1;
    plan.fetchFailure = kFetchFailures[data[7] % 4];
    plan.pixels = data + 8;
    plan.pixelCount = size - 8;

    const FuzzModule& module = fuzzModule();
    const std::string& path = fuzzFilePath("save");
    KernelCountsGuard guard;
    Host host;
    host.plan = &plan;
    FltBitmap source = {};
    source.width = plan.width;
    source.height = plan.height;
    source.rowOrder = plan.rowOrder;
    FltSaveRequest request = {};
    request.fileName = path.c_str();
    request.bitmap = &source;
    request.bitsPerPixel = 8;
    request.callbackArg1 = reinterpret_cast<HostWord>(&host);
    request.prepareCallback = &prepare;
    request.fetchRowCallback = &fetch;
    request.releaseCallback = &release;
    const int32_t result = module.save(&request);
    if (host.prepares != 1 || host.releases != 1) std::abort();
    const bool fetchFailed = plan.failingRow >= 0 && plan.failingRow < plan.height;
    if (plan.prepareResult < 1) {
        if (result != plan.prepareResult) std::abort();
    } else if (fetchFailed) {
        if (result != plan.fetchFailure) std::abort();
    } else {
        const int32_t expected = plan.height > 0 ? ResultSuccess : plan.prepareResult;
        if (result != expected) std::abort();
        // A width of 0 is written faithfully but is no image the reader accepts.
        if (plan.convertedWidth == plan.width && plan.width > 0 && plan.height > 0) readBack(module, path, plan);
    }
    return 0;
}
