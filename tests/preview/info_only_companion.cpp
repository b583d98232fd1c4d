// A companion that exports fltInfo alone, as a TIFF filter of another build might. It accepts every
// file without reading it. On Windows it also keeps the process error mode it found at its attach,
// which is inside the module's load of it.
#include <cstdint>

#include "filter/host_records.h"

#if defined(_WIN32)
#include <windows.h>
#define COMPANION_EXPORT extern "C" __declspec(dllexport)
#else
#define COMPANION_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

uint32_t errorModeAtAttach = 0xFFFFFFFF;
int32_t infoCalls = 0;

}  // namespace

COMPANION_EXPORT int32_t FLT_CALL fltInfo(FltInfoRequest* request) {
    ++infoCalls;
    request->fileInfo->width = 3;
    return 1;
}

COMPANION_EXPORT int32_t FLT_CALL infoOnlyCompanionCalls() { return infoCalls; }

COMPANION_EXPORT uint32_t FLT_CALL infoOnlyCompanionErrorMode() { return errorModeAtAttach; }

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // Read without changing it: set and put straight back.
        errorModeAtAttach = SetErrorMode(0);
        SetErrorMode(errorModeAtAttach);
    }
    return TRUE;
}
#endif
