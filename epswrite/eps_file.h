// One EPS file from creation to close: first line, header, rows and trailer.
#pragma once

#include <cstdint>

#include "epswrite/host_view.h"
#include "filter/host_records.h"

struct EpsFileOutcome {
    int32_t result;
    // The line buffer when it must outlive the host's release: after a failed fetch the host gets its
    // view back first. Null on every other path, where the buffer is already freed.
    char* lineBufferAfterRelease;
};

// Creates request.fileName and writes the whole file; the file is closed on every path and never deleted.
// readyResult is the prepare callback's result, the result when there are no rows.
EpsFileOutcome writeEpsFile(const FltSaveRequest& request, const HostView& view, int32_t readyResult);
