// The file stage of a save. The lines go out in the same order whatever their counts; a short row line
// ends the rows, and any short line turns a save that would have succeeded into a write error.
#include "epswrite/eps_file.h"

#include "epswrite/eps_header.h"
#include "epswrite/eps_lines.h"
#include "epswrite/row_writer.h"
#include "filter/result_codes.h"
#include "kernel/kernel_services.h"

namespace {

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

}  // namespace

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
