// The image data: each row fetched from the host and written as lines of hexadecimal digits.
#pragma once

#include <cstdint>

#include "epswrite/eps_lines.h"
#include "epswrite/host_view.h"
#include "filter/host_records.h"

struct RowsOutcome {
    int32_t result;    // the last fetch's result, or -5 when a row's last line came up short
    bool fetchFailed;  // a fetch gave something other than 1: the file gets no trailer
};

// Writes every row of the source bitmap, top row first. readyResult (the prepare callback's) stands
// when there are no rows.
RowsOutcome writeRows(const FltSaveRequest& request, const HostView& view, LineOutput* output, char* lineBuffer,
                      int32_t readyResult);

// Writes one row as lines of at most 120 digits; the last line, empty for a multiple of 60 bytes, is
// always written. True when that last line went out whole: only it decides whether the rows go on; a
// short full line before it is recorded in output for the save's result.
bool writeRowLines(LineOutput* output, char* lineBuffer, const uint8_t* row, int32_t width);
