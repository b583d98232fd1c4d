// fltInfo, fltLoad and fltSave: identify a file and hand it to the branch that reads or writes it.
#include "filter/entry_points.h"

#include "common/byte_text.h"
#include "epswrite/eps_writer.h"
#include "filter/filter_limits.h"
#include "filter/record_layout.h"
#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "preview/eps_binary_header.h"
#include "preview/preview_delegation.h"
#include "psimage/wide_reader.h"
#include "psread/geometry_resolver.h"
#include "psread/hex_raster_loader.h"
#include "psread/reading_limits.h"

namespace {

const char kPostScriptSignature[4] = {'%', '!', 'P', 'S'};

}  // namespace

int32_t identifyFile(FltInfoRequest* request, ImageDataForm* dataForm) {
    KernelSeek(request->fileHandle, 0, kSeekFromStart);
    char* buffer = static_cast<char*>(KernelAlloc(kStatementBufferSize));
    if (buffer == nullptr) return ResultNoMemory;
    // A short or failed first read means a file of some other kind, never a read error.
    if (KernelRead(request->fileHandle, buffer, kHeaderProbeSize) < int32_t(kHeaderProbeSize)) {
        KernelFree(buffer);
        return ResultNotRecognized;
    }
    // Each branch takes the buffer over and releases it.
    if (bytesEqual(buffer, kBinaryMagic, sizeof kBinaryMagic)) return identifyPreview(request, buffer);
    if (bytesEqual(buffer, kPostScriptSignature, 4)) return resolveImageGeometry(request, buffer, dataForm);
    KernelFree(buffer);
    return ResultNotRecognized;
}

FLT_EXPORT int32_t FLT_CALL fltInfo(FltInfoRequest* request) { return identifyFile(request, nullptr); }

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

FLT_EXPORT int32_t FLT_CALL fltSave(FltSaveRequest* request) { return writeEps(request); }

FLT_EXPORT int32_t FLT_CALL fltInfoEx(FltInfoRequest* request) { return identifyWide(request); }

FLT_EXPORT int32_t FLT_CALL fltLoadEx(FltLoadRequest* request) { return loadWide(request); }
