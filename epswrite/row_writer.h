// The image data: each row fetched from the host and written as lines of hexadecimal digits.
#pragma once

#include <cstdint>

#include "epswrite/host_view.h"
#include "filter/host_records.h"

struct RowsOutcome {
    int32_t result;    // the last fetch's result, or -5 when a row's last line came up short
    bool fetchFailed;  // a fetch gave something other than 1: the file gets no trailer
};

// Writes every row of the source bitmap, top row first. readyResult (the prepare callback's) stands
// when there are no rows.
RowsOutcome writeRows(const FltSaveRequest& request, const HostView& view, int32_t handle, char* lineBuffer,
                      int32_t readyResult);

// Writes one row as lines of at most 120 digits; the last line, empty for a multiple of 60 bytes, is
// always written. True when that last line went out whole: the full lines before it are not examined,
// since a short one leaves the handle in error and the last line then comes up short too.
bool writeRowLines(int32_t handle, char* lineBuffer, const uint8_t* row, int32_t width);
