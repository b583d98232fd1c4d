// The file stage of a save. The kernel's handle error carries every unexamined short write to the next
// examined one or to the close, so a failure among them is still reported.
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
bool writeTrailer(int32_t handle) {
    writeLineText(handle, "%%Trailer\r\n");
    return writeLineText(handle, "showpage\r\n");
}

}  // namespace

EpsFileOutcome writeEpsFile(const FltSaveRequest& request, const HostView& view, int32_t readyResult) {
    const int32_t handle = KernelOpen(request.fileName, kCreateFlags, kPermissionWrite);
    if (handle < 0) return {ResultCreateError, nullptr};
    writeLineText(handle, kFirstLine);

    char* lineBuffer = static_cast<char*>(KernelAlloc(kLineBufferSize));
    if (lineBuffer == nullptr) {
        KernelClose(handle);
        return {ResultNoMemory, nullptr};
    }
    writeHeader(handle, lineBuffer, *request.bitmap, *view.converted);
    const RowsOutcome rows = writeRows(request, view, handle, lineBuffer, readyResult);
    if (rows.fetchFailed) {
        // No trailer: the file keeps the header and the rows already written.
        KernelClose(handle);
        return {rows.result, lineBuffer};
    }

    int32_t result = rows.result;
    if (!writeTrailer(handle)) result = ResultWriteError;
    KernelFree(lineBuffer);
    // The close flushes the last buffered lines: a failure there is a failed write like any other.
    if (KernelClose(handle) < 0 && result >= ResultSuccess) result = ResultWriteError;
    return {result, nullptr};
}
