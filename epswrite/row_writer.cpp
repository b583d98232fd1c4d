// Fetching rows in file order and encoding them line by line in the line buffer.
#include "epswrite/row_writer.h"

#include "epswrite/eps_lines.h"
#include "epswrite/hex_digits.h"
#include "epswrite/writer_limits.h"
#include "filter/result_codes.h"

namespace {

// Finishes the digits in the line buffer with the line end and writes the line. Speed: the length is
// known here, so the line is not measured again.
bool writeDigitLine(LineOutput* output, char* lineBuffer, char* digitsEnd) {
    digitsEnd[0] = kLineEnd[0];
    digitsEnd[1] = kLineEnd[1];
    return writeLine(output, lineBuffer, uint32_t(digitsEnd + 2 - lineBuffer));
}

}  // namespace

bool writeRowLines(LineOutput* output, char* lineBuffer, const uint8_t* row, int32_t width) {
    uint32_t remaining = width > 0 ? uint32_t(width) : 0;
    while (remaining >= kBytesPerFullLine) {
        writeDigitLine(output, lineBuffer, appendHexDigits(row, kBytesPerFullLine, lineBuffer));
        row += kBytesPerFullLine;
        remaining -= kBytesPerFullLine;
    }
    return writeDigitLine(output, lineBuffer, appendHexDigits(row, remaining, lineBuffer));
}

RowsOutcome writeRows(const FltSaveRequest& request, const HostView& view, LineOutput* output, char* lineBuffer,
                      int32_t readyResult) {
    // The matrix of the painting program wants the top row first; a bottom-up bitmap stores it last.
    const int32_t rows = request.bitmap->height;
    const bool bottomUp = request.bitmap->rowOrder == kRowOrderBottomUp;
    int32_t result = readyResult;
    for (int32_t written = 0; written < rows; ++written) {
        const int32_t rowIndex = bottomUp ? rows - 1 - written : written;
        result = request.fetchRowCallback(request.bitmap, view.converted, view.rowBuffer, rowIndex, 1, request.flags,
                                          request.callbackArg1, request.callbackArg2, view.state);
        if (result != ResultSuccess) return {result, true};
        if (!writeRowLines(output, lineBuffer, view.rowBuffer, view.converted->width)) return {ResultWriteError, false};
    }
    return {result, false};
}
