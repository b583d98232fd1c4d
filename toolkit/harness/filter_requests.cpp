/*
 * Builds each request from a zeroed record, so a field not set here reads as zero. The requests
 * carry the caller's pointers, not copies of what they point at, so the file name, records and
 * callback state must outlive the call that uses them.
 */
#include "toolkit/harness/filter_requests.h"

FltInfoRequest infoRequestFor(int32_t fileHandle, FltFileInfo* info) {
    FltInfoRequest request = {};
    request.fileHandle = fileHandle;
    request.fileInfo = info;
    return request;
}

FltLoadRequest loadRequestFor(const char* fileName, FltBitmap* bitmap, const LoadCalls& calls) {
    FltLoadRequest request = {};
    request.fileName = fileName;
    request.bitmap = bitmap;
    request.rowCallback = calls.takeRow;
    request.rowCallbackArg = calls.rowArg;
    request.infoCallback = calls.describe;
    request.readBufferSize = calls.readBufferSize;
    request.userData = calls.userData;
    return request;
}

FltSaveRequest saveRequestFor(const char* fileName, FltBitmap* source, const SaveCalls& calls) {
    FltSaveRequest request = {};
    request.fileName = fileName;
    request.bitmap = source;
    // The view's depth, not the source bitmap's; prepareMemoryView counts a different value as a
    // fault.
    request.bitsPerPixel = 8;
    request.callbackArg1 = calls.arg1;
    request.callbackArg2 = calls.arg2;
    request.prepareCallback = calls.prepare;
    request.fetchRowCallback = calls.fetchRow;
    request.releaseCallback = calls.release;
    return request;
}
