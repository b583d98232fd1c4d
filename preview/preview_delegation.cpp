// The binary-header branch: identification and loading of a binary-header EPS file through its TIFF
// preview, by the companion filter, with the kernel's file hooks exchanged for the window hooks.
#include "preview/preview_delegation.h"

#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "preview/eps_binary_header.h"
#include "preview/module_state.h"
#include "preview/thread_blocks.h"
#include "preview/window_exchange.h"

namespace {

int32_t identifyThroughCompanion(FltInfoRequest* request, const TiffWindow& window) {
    if (window.offset == 0) return ResultNotRecognized;
    RedirectBlock* block = callingThreadBlock();
    if (block == nullptr) return ResultNoMemory;
    int32_t companionResult = ResultNotRecognized;
    {
        const WindowExchange exchange(block, request->fileHandle, window);
        if (companionInfo != nullptr) companionResult = companionInfo(request);
    }
    // The companion's own codes are not passed on, and what it wrote into the record stays.
    if (companionResult != ResultSuccess) return ResultNotRecognized;
    request->fileInfo->format = FormatEpsPreview;
    return ResultSuccess;
}

int32_t loadThroughCompanion(FltLoadRequest* request, int32_t fileHandle) {
    uint8_t header[kBinaryHeaderSize];
    if (KernelRead(fileHandle, header, kBinaryHeaderSize) < int32_t(kBinaryHeaderSize)) return ResultReadError;
    RedirectBlock* block = callingThreadBlock();
    if (block == nullptr) return ResultNoMemory;
    const WindowExchange exchange(block, fileHandle, tiffWindowOf(header));
    return companionLoad(request);
}

}  // namespace

int32_t identifyPreview(FltInfoRequest* request, const void* header) {
    return identifyThroughCompanion(request, tiffWindowOf(header));
}

int32_t loadPreview(FltLoadRequest* request) {
    // Nothing to hand the file to: refused before the file is touched.
    if (companionLoad == nullptr) return ResultBadFormat;
    const int32_t fileHandle = KernelOpen(request->fileName, kOpenBinary | kOpenReadOnly, kPermissionRead);
    if (fileHandle < 0) return ResultOpenError;
    const int32_t result = loadThroughCompanion(request, fileHandle);
    // The hooks are back by now, so this is the kernel's own close.
    KernelClose(fileHandle);
    return result;
}
