// fltInfo, fltLoad and fltSave: identify a file and hand it to the branch that reads or writes it.
#include "filter/entry_points.h"

#include "epswrite/eps_writer.h"
#include "filter/record_layout.h"
#include "filter/result_codes.h"
#include "preview/preview_delegation.h"
#include "psimage/wide_reader.h"
#include "psread/file_identification.h"
#include "psread/hex_raster_loader.h"

FLT_EXPORT int32_t FLT_CALL fltInfo(FltInfoRequest* request) { return identifyFile(request); }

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
