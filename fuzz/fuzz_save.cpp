// fltSave with arbitrary sizes, row orders and callback results. A save that succeeds must read back
// through the module's own loader with exactly the rows written.
#include <cstdlib>

#include "filter/result_codes.h"
#include "fuzz/fuzz_support.h"
#include "toolkit/harness/standard_callbacks.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

constexpr const char* kSavedName = "fuzz-saved.eps";

// One save scenario taken from the fuzz input. The eight leading bytes choose the numbers; pixels
// points into the input itself and is not copied, so a plan must not outlive the call. failingRow
// is -1 when no fetch is to fail.
struct Plan {
    int32_t width, height, convertedWidth, rowOrder, prepareResult, failingRow, fetchFailure;
    const uint8_t* pixels;
    size_t pixelCount;
};

// The source image as a function of position, used both to fill the rows and to check them after
// reading back, so no reference copy is kept. Positions wrap around the input: with 100 pixel
// bytes, row 2, column 5 is (262 + 5) % 100, byte 67.
uint8_t pixel(const Plan& plan, int32_t row, int32_t column) {
    if (plan.pixelCount == 0) return uint8_t(row * 31 + column);
    return plan.pixels[(size_t(row) * 131 + size_t(column)) % plan.pixelCount];
}

void readBack(const FilterModule& module, const Plan& plan) {
    FltFileInfo info = {};
    if (identifyWith(module, kSavedName, &info) != ResultSuccess) std::abort();
    if (info.format != FormatEpsRaster || info.width != plan.width || info.height != plan.height ||
        info.bitsPerPixel != 8) {
        std::abort();
    }
    GivenDescription description(info);
    KeptRows kept;
    kept.bytesPerRow = plan.width;
    FltBitmap bitmap = {};
    bitmap.flags = kBitmapStorageReady;
    // The read buffer is 1 to 97 bytes, so rows and statements get split across refills; a width
    // of 100 gives 4.
    FltLoadRequest request = keptRowsRequest(kSavedName, &bitmap, &kept, 1 + uint32_t(plan.width % 97));
    if (module.load(&request) != ResultSuccess) std::abort();
    // The bitmap's storage is not released here because the flag above kept the loader from
    // setting it up. A palette left alive would fail the count that FuzzFiles takes at the end.
    KernelDestroyPalette(bitmap.palette);
    if (kept.rows.size() != size_t(plan.height)) std::abort();
    for (int32_t r = 0; r < plan.height; ++r) {
        // The file holds the top row first; a bottom-up source gave it from its last index.
        const int32_t sourceRow = plan.rowOrder == kRowOrderBottomUp ? plan.height - 1 - r : r;
        for (int32_t c = 0; c < plan.width; ++c) {
            if (kept.rows[size_t(r)][size_t(c)] != pixel(plan, sourceRow, c)) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    static const int32_t kPrepareResults[] = {1, 1, 1, 2, 0, -3};
    // 1 is absent because it means the row was delivered; every value here has to come back as the
    // save's own result, even the positive 2.
    static const int32_t kFetchFailures[] = {0, 2, -1, -9};
    Plan plan;
    plan.width = int32_t((data[0] | data[1] << 8) % 400);
    plan.height = int32_t(data[2] % 40);
    // With the top bit set the view's width is 0 to 127, independent of the bitmap's.
    plan.convertedWidth = (data[3] & 0x80) ? int32_t(data[3] & 0x7F) : plan.width;
    plan.rowOrder = data[4] % 3;
    plan.prepareResult = kPrepareResults[data[5] % 6];
    plan.failingRow = (data[6] & 0x80) ? int32_t(data[6] & 0x3F) : -1;
    plan.fetchFailure = kFetchFailures[data[7] % 4];
    plan.pixels = data + 8;
    plan.pixelCount = size - 8;

    const FilterModule& module = fuzzModule();
    FuzzFiles files(nullptr, 0);
    MemoryGreyView view;
    view.width = plan.convertedWidth;
    view.height = plan.height;
    view.prepareResult = plan.prepareResult;
    int32_t fetches = 0;
    view.fillRow = [&](int32_t rowIndex, uint8_t* row) {
        // This counts calls and not row indexes, so a bottom-up source fails on the same fetch as
        // a top-down one.
        if (fetches++ == plan.failingRow) return plan.fetchFailure;
        for (int32_t c = 0; c < plan.convertedWidth; ++c) row[c] = pixel(plan, rowIndex, c);
        return int32_t(ResultSuccess);
    };
    FltBitmap source = {};
    source.width = plan.width;
    source.height = plan.height;
    source.rowOrder = plan.rowOrder;
    FltSaveRequest request = saveRequestFor(kSavedName, &source, memoryGreyViewCalls(&view));
    const int32_t result = module.save(&request);
    // The release is expected exactly once even when prepare itself reported failure.
    if (view.prepares != 1 || view.releases != 1 || view.argumentFaults != 0) std::abort();
    const std::vector<uint8_t>* saved = files.files().find(kSavedName);
    noteOutcome("save=%d fetched=%lld file=%lld/%08x", int(result), static_cast<long long>(view.fetchedRows.size()),
                static_cast<long long>(saved != nullptr ? saved->size() : 0),
                unsigned(saved != nullptr ? byteChecksum(saved->data(), saved->size()) : 0));
    const bool fetchFailed = plan.failingRow >= 0 && plan.failingRow < plan.height;
    if (plan.prepareResult < 1) {
        if (result != plan.prepareResult) std::abort();
    } else if (fetchFailed) {
        if (result != plan.fetchFailure) std::abort();
    } else {
        // With no rows nothing is fetched and prepare's result stands: prepare 2 with height 0
        // must return 2, while the same prepare with rows must end in 1.
        const int32_t expected = plan.height > 0 ? ResultSuccess : plan.prepareResult;
        if (result != expected) std::abort();
        // A width of 0 is written faithfully but is no image the reader accepts.
        if (plan.convertedWidth == plan.width && plan.width > 0 && plan.height > 0) readBack(module, plan);
    }
    return 0;
}
