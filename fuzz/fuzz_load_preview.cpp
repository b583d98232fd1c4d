// fltLoad of format 63 on arbitrary bytes: the bytes as a whole file when they carry the binary magic,
// otherwise as the TIFF section behind a well-formed binary header.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "filter/result_codes.h"
#include "fuzz/fuzz_support.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

thread_local const FltFileInfo* description = nullptr;

int32_t FLT_CALL describeAsPreview(const char*, FltFileInfo* info) {
    std::memcpy(info, description, sizeof(FltFileInfo));
    info->format = FormatEpsPreview;
    return ResultSuccess;
}

struct Context {
    int64_t bytesPerRow;
    uint32_t checksum;
};

// A few compressed bytes may describe rows of megabytes; a fuzz input has no time for millions of them,
// so the host stops such a load once it has seen 16 MB of rows, as an impatient user would.
constexpr int64_t kBytesWorthLooking = 16 << 20;

int32_t FLT_CALL touchRow(HostWord userData, FltBitmap*, uint8_t* row, int32_t, int32_t rowIndex, int32_t, HostWord) {
    Context* context = reinterpret_cast<Context*>(userData);
    for (int64_t i = 0; i < context->bytesPerRow; ++i) context->checksum += row[i];
    return (int64_t(rowIndex) + 1) * context->bytesPerRow > kBytesWorthLooking ? 0 : ResultSuccess;
}

void putLittle32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzModule& module = fuzzModule();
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
    const std::string& path = fuzzFilePath("preview");
    writeFuzzFile(path, file.data(), file.size());

    KernelCountsGuard guard;
    FltFileInfo identified = {};
    identifyWith(module, path, &identified);
    description = &identified;
    Context context = {(int64_t(identified.width) * identified.bitsPerPixel + 7) / 8, 0};
    FltBitmap bitmap = {};
    bitmap.flags = kBitmapStorageReady;
    FltLoadRequest request = {};
    request.fileName = path.c_str();
    request.bitmap = &bitmap;
    request.rowCallback = &touchRow;
    request.infoCallback = &describeAsPreview;
    request.readBufferSize = 4096;
    request.userData = reinterpret_cast<HostWord>(&context);
    module.load(&request);
    KernelFreeBitmap(&bitmap);
    KernelDestroyPalette(bitmap.palette);
    return 0;
}
