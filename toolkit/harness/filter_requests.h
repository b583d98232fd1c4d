// The requests a host hands the module, filled as the toolkit's host fills them: the named fields set,
// every host-owned stretch zero.
#pragma once

#include <cstdint>

#include "filter/host_records.h"

FltInfoRequest infoRequestFor(int32_t fileHandle, FltFileInfo* info);

// What a load asks of the host beside the file and the bitmap.
struct LoadCalls {
    FltInfoCallback describe = nullptr;
    FltRowCallback takeRow = nullptr;
    HostWord userData = 0;  // passed to takeRow first
    HostWord rowArg = 0;    // passed to takeRow last
    uint32_t readBufferSize = 4096;
};
FltLoadRequest loadRequestFor(const char* fileName, FltBitmap* bitmap, const LoadCalls& calls);

// What a save asks of the host beside the file and the source bitmap; saves are of 8-bit views.
struct SaveCalls {
    FltPrepareCallback prepare = nullptr;
    FltFetchRowCallback fetchRow = nullptr;
    FltReleaseCallback release = nullptr;
    HostWord arg1 = 0;
    HostWord arg2 = 0;
};
FltSaveRequest saveRequestFor(const char* fileName, FltBitmap* source, const SaveCalls& calls);
