// The module's exported entry points.
#pragma once

#include <cstdint>

#include "common/call_convention.h"
#include "filter/host_records.h"
#include "platform/system_services.h"

FLT_EXPORT int32_t FLT_CALL fltInfo(FltInfoRequest* request);
FLT_EXPORT int32_t FLT_CALL fltLoad(FltLoadRequest* request);
FLT_EXPORT int32_t FLT_CALL fltSave(FltSaveRequest* request);
// The wider reading: the same records and result codes, for the raster EPS files producers write.
FLT_EXPORT int32_t FLT_CALL fltInfoEx(FltInfoRequest* request);
FLT_EXPORT int32_t FLT_CALL fltLoadEx(FltLoadRequest* request);
FLT_EXPORT BOOL FLT_CALL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
