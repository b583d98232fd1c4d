// fltLoad of format 16 on arbitrary bytes, with small and odd read buffer sizes, both kinds of bitmap
// set-up and a row callback that may stop the load.
#include <cstdlib>
#include <cstring>

#include "filter/result_codes.h"
#include "fuzz/fuzz_support.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

struct Context {
    const FltFileInfo* identified;
    int32_t stopAtRow;
    uint32_t checksum;
};

thread_local const FltFileInfo* description = nullptr;

int32_t FLT_CALL describeAsText(const char*, FltFileInfo* info) {
    std::memcpy(info, description, sizeof(FltFileInfo));
    info->format = FormatEpsRaster;
    return ResultSuccess;
}

int32_t FLT_CALL touchRow(HostWord userData, FltBitmap*, uint8_t* row, int32_t, int32_t rowIndex, int32_t rowCount,
                          HostWord) {
    Context* context = reinterpret_cast<Context*>(userData);
    if (rowCount != 1) std::abort();
    // Every byte of the row is read, so a row buffer shorter than the row shows.
    const int64_t bytes = (int64_t(context->identified->width) * context->identified->bitsPerPixel + 7) / 8;
    for (int64_t i = 0; i < bytes; ++i) context->checksum += row[i];
    return rowIndex == context->stopAtRow ? 0 : ResultSuccess;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const FuzzModule& module = fuzzModule();
    const uint32_t readBufferSize = 1 + (uint32_t(data[0]) | uint32_t(data[1]) << 8) % 5000;
    const uint8_t options = data[2];
    const int32_t stopAtRow = (options & 2) ? int32_t(data[3]) : -1;
    const std::string& path = fuzzFilePath("raster");
    writeFuzzFile(path, data + 4, size - 4);

    KernelCountsGuard guard;
    FltFileInfo identified = {};
    identifyWith(module, path, &identified);
    description = &identified;
    Context context = {&identified, stopAtRow, 0};
    FltBitmap bitmap = {};
    // Large images go to a streaming host, as a real one would not hold them.
    const bool small = int64_t(identified.width) * identified.height <= (1 << 20);
    bitmap.flags = (options & 1) || !small ? kBitmapStorageReady : 0;
    bitmap.mode = options >> 4;
    bitmap.paletteCount = (options & 4) ? 300 : 0;
    FltLoadRequest request = {};
    request.fileName = path.c_str();
    request.bitmap = &bitmap;
    request.rowCallback = &touchRow;
    request.infoCallback = &describeAsText;
    request.readBufferSize = readBufferSize;
    request.userData = reinterpret_cast<HostWord>(&context);
    const int32_t result = module.load(&request);
    if (result == ResultSuccess && identified.height > 0 && stopAtRow >= 0 && stopAtRow < identified.height) {
        std::abort();  // the callback's stop was not passed on
    }
    KernelFreeBitmap(&bitmap);
    KernelDestroyPalette(bitmap.palette);
    return 0;
}
