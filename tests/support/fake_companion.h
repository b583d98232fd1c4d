// The fake companion TIFF filter the preview tests load in place of ZPTIF80N.DLL. It does its file
// calls through the kernel as a TIFF reader would and records, per thread, what it saw.
//
// Its "TIFF" data: the 8 bytes "FAKETIFF", then little-endian 32-bit words infoResult, loadResult,
// width and height, then width x height bytes of 8-bit pixels, top row first.
#pragma once

#include <cstdint>

#include "common/call_convention.h"

constexpr uint32_t kFakeHeaderSize = 24;
// What the fake writes into FltFileInfo.format, so that the module's own format code shows.
constexpr int32_t kFakeFormat = 999;

struct FakeCompanionJournal {
    int32_t infoCalls;
    int32_t loadCalls;
    const void* lastRequest;     // the record the module handed over
    int32_t hooksDefaultInCall;  // KernelTestHooksAreDefault() during the last call
    char firstBytes[8];          // read at the position the open or the seek to 0 left
    int32_t sizeFromEnd;         // seek to 0 from the end
    int32_t openedHandle;        // what KernelOpen gave in fltLoad
    int32_t closeResult;         // KernelClose in fltLoad
    int32_t readAfterClose;      // bytes read from the same handle after the close
};

using FakeJournalEntry = FakeCompanionJournal*(FLT_CALL*)();
