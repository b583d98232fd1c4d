// fltInfo and fltLoad: identify a file and hand it to the branch that reads it.
#include "filter/byte_text.h"
#include "filter/entry_points.h"
#include "filter/record_layout.h"
#include "filter/result_codes.h"
#include "filter/statement_buffer.h"
#include "kernel/kernel_services.h"
#include "preview/preview_delegation.h"
#include "psread/geometry_resolver.h"
#include "psread/hex_raster_loader.h"

namespace {

const uint8_t kBinaryMagic[4] = {0xC5, 0xD0, 0xD3, 0xC6};
const char kPostScriptSignature[4] = {'%', '!', 'P', 'S'};

}  // namespace

FLT_EXPORT int32_t FLT_CALL fltInfo(FltInfoRequest* request) {
    KernelSeek(request->fileHandle, 0, kSeekFromStart);
    char* buffer = static_cast<char*>(KernelAlloc(kStatementBufferSize));
    if (buffer == nullptr) return ResultNoMemory;
    // A short or failed first read means a file of some other kind, never a read error.
    if (KernelRead(request->fileHandle, buffer, kHeaderProbeSize) < int32_t(kHeaderProbeSize)) {
        KernelFree(buffer);
        return ResultNotRecognized;
    }
    // Each branch takes the buffer over and releases it.
    if (bytesEqual(buffer, kBinaryMagic, 4)) return identifyPreview(request, buffer);
    if (bytesEqual(buffer, kPostScriptSignature, 4)) return resolveImageGeometry(request, buffer);
    KernelFree(buffer);
    return ResultNotRecognized;
}

FLT_EXPORT int32_t FLT_CALL fltLoad(FltLoadRequest* request) {
    FltFileInfo info = {};
    // The host's own failure code is not passed on: a file it cannot describe is one we cannot load.
    if (request->infoCallback(request->fileName, &info) != ResultSuccess) return ResultBadFormat;
    switch (info.format) {
        case FormatEpsRaster: return loadHexRaster(request, &info);
        case FormatEpsPreview: return loadPreview(request);
        default: return ResultBadFormat;
    }
}
