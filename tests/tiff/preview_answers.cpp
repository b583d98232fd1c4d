// The answers line of a preview file.
#include "tests/tiff/preview_answers.h"

#include <cstdio>

#include "kernel/kernel_services.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

// A few compressed bytes may describe rows of megabytes: like the fuzzing host, this one stops a load
// after 16 MB of rows.
constexpr uint64_t kBytesWorthLooking = 16 << 20;

struct RowSum {
    uint64_t rowBytes;
    uint32_t rows = 0;
    uint32_t checksum = 2166136261u;
};

// Each byte is mixed into the running value before the multiplication, so the same bytes in
// another order give another sum. The product wraps at 32 bits by design.
void addBytes(RowSum* sum, const uint8_t* bytes, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) sum->checksum = (sum->checksum ^ bytes[i]) * 16777619u;
}

// Returning 0 asks the module to stop. The row that crosses the limit is still summed and counted:
// with rows of 1 MiB the sixteenth returns 1 and the seventeenth 0.
int32_t FLT_CALL sumRow(HostWord userData, FltBitmap*, uint8_t* row, int32_t, int32_t, int32_t, HostWord) {
    RowSum* sum = reinterpret_cast<RowSum*>(userData);
    addBytes(sum, row, sum->rowBytes);
    ++sum->rows;
    return uint64_t(sum->rows) * sum->rowBytes > kBytesWorthLooking ? 0 : 1;
}

// The info callback has no user data argument, so previewAnswer hands it the description through
// this pointer, which must be set before the load.
thread_local const FltFileInfo* description = nullptr;

int32_t FLT_CALL describeAsPreview(const char*, FltFileInfo* info) {
    *info = *description;
    info->format = 63;
    return 1;
}

}  // namespace

std::string previewAnswer(const ModuleLibrary& module, const std::string& path) {
    FltFileInfo info{};
    // Stays in the line when the file cannot be opened, which sets that case apart from a result
    // of fltInfo.
    int32_t described = -1000;
    const int32_t handle = KernelOpen(path.c_str(), kOpenBinary, kPermissionRead);
    if (handle >= 0) {
        FltInfoRequest request{};
        request.fileHandle = handle;
        request.fileInfo = &info;
        described = module.info(&request);
        KernelClose(handle);
    }
    RowSum sum;
    // Bytes that hold pixels, without row padding: 100 pixels of 1 bit take 13. The product is
    // 64-bit so that extreme descriptions do not overflow.
    sum.rowBytes = (uint64_t(uint32_t(info.width)) * uint32_t(info.bitsPerPixel) + 7) / 8;
    description = &info;
    FltBitmap bitmap{};
    bitmap.flags = kBitmapStorageReady;  // the host keeps no pixels, so huge descriptions cost nothing
    FltLoadRequest request{};
    request.fileName = path.c_str();
    request.bitmap = &bitmap;
    request.rowCallback = sumRow;
    request.userData = reinterpret_cast<HostWord>(&sum);
    request.infoCallback = describeAsPreview;
    request.readBufferSize = 4096;
    const int32_t loaded = module.load(&request);
    int32_t count = 0;
    // Read after the load, which may have set the palette; its bytes therefore follow the rows in
    // the sum.
    const uint8_t* entries = KernelPaletteEntries(bitmap.palette, &count);
    if (entries != nullptr) addBytes(&sum, entries, uint64_t(count) * 4);
    KernelDestroyPalette(bitmap.palette);
    char line[160];
    std::snprintf(line, sizeof line, "info %d %dx%d %d bits | load %d, %u rows, sum %08x", described, info.width,
                  info.height, info.bitsPerPixel, loaded, sum.rows, sum.checksum);
    return line;
}
