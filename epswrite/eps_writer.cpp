// fltSave: the argument test, the host's prepare and release callbacks around the file stage, and the
// file stage itself.
#include "epswrite/eps_writer.h"

#include "epswrite/eps_header.h"
#include "epswrite/eps_lines.h"
#include "epswrite/host_view.h"
#include "epswrite/row_writer.h"
#include "filter/result_codes.h"
#include "kernel/kernel_services.h"

namespace {

// What the file stage hands back to the save.
struct EpsFileOutcome {
    int32_t result;
    // The line buffer when it must outlive the host's release: after a failed fetch the host gets its
    // view back first. Null on every other path, where the buffer is already freed.
    char* lineBufferAfterRelease;
};

// Read-write, created when missing, emptied when present, and no text translation, so that every line
// end is stored as written.
constexpr int32_t kCreateFlags = kOpenBinary | kOpenTruncate | kOpenCreate | kOpenReadWrite;
static_assert(kCreateFlags == 0x8302, "the open flags hosts have always seen");

// The trailer follows even a failed row, so that a reader sees the file's end. Only «showpage» is examined.
bool writeTrailer(LineOutput* output) {
    writeLineText(output, "%%Trailer\r\n");
    return writeLineText(output, "showpage\r\n");
}

// The save's result once the file is done: whatever else happened, a line that came up short is a
// failed write.
int32_t withShortWrites(int32_t result, const LineOutput& output) {
    return output.cameUpShort && result >= ResultSuccess ? ResultWriteError : result;
}

// The file stage: creates request.fileName and writes the whole file; the file is closed on every path
// and never deleted. The lines go out in the same order whatever their counts; a short row line ends the
// rows, and any short line turns a save that would have succeeded into a write error. readyResult is
// the prepare callback's result, the result when there are no rows.
EpsFileOutcome writeEpsFile(const FltSaveRequest& request, const HostView& view, int32_t readyResult) {
    const int32_t handle = KernelOpen(request.fileName, kCreateFlags, kPermissionWrite);
    if (handle < 0) return {ResultCreateError, nullptr};
    LineOutput output = {handle, false};
    writeLineText(&output, kFirstLine);

    char* lineBuffer = static_cast<char*>(KernelAlloc(kLineBufferSize));
    if (lineBuffer == nullptr) {
        KernelClose(handle);
        return {ResultNoMemory, nullptr};
    }
    writeHeader(&output, lineBuffer, *request.bitmap, *view.converted);
    const RowsOutcome rows = writeRows(request, view, &output, lineBuffer, readyResult);
    if (rows.fetchFailed) {
        // No trailer: the file keeps the header and the rows already written.
        KernelClose(handle);
        return {withShortWrites(rows.result, output), lineBuffer};
    }

    int32_t result = rows.result;
    if (!writeTrailer(&output)) result = ResultWriteError;
    result = withShortWrites(result, output);
    KernelFree(lineBuffer);
    // The close flushes the last buffered lines: a failure there is a failed write like any other.
    if (KernelClose(handle) < 0 && result >= ResultSuccess) result = ResultWriteError;
    return {result, nullptr};
}

}  // namespace

int32_t writeEps(FltSaveRequest* request) {
    if (request->bitsPerPixel != 8) return ResultBadBitsPerPixel;
    // Tells the host's conversion that the view is asked for by a save; the bit stays set afterwards.
    request->flags |= kSaveFlagConverting;

    HostView view;
    const int32_t ready =
        request->prepareCallback(request->bitmap, &view.converted, request->bitsPerPixel, &request->flags,
                                 &view.rowBuffer, 1, request->callbackArg1, request->callbackArg2, &view.state);
    EpsFileOutcome outcome = {ready, nullptr};
    if (ready >= ResultSuccess) outcome = writeEpsFile(*request, view, ready);

    // The one release of the host's view, after the file is closed, on every path past the prepare call.
    request->releaseCallback(request->bitmap, &view.converted, &request->flags, &view.rowBuffer, &view.state);
    if (outcome.lineBufferAfterRelease != nullptr) KernelFree(outcome.lineBufferAfterRelease);
    return outcome.result;
}
