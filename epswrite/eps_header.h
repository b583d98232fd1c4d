// The EPS header and the painting program: the lines before the image data.
#pragma once

#include <cstdint>

#include "epswrite/eps_lines.h"
#include "filter/host_records.h"

// The first line; it goes out before anything is allocated, so a file left by a failed save still says
// what it is.
constexpr char kFirstLine[] = "%!PS-Adobe-3.0 EPSF-3.0\r\n";

// Writes lines 2 to 19: the size comments, the definitions and the call of the painting procedure.
// The declared size is the 8-bit view's, the bounding box follows the source bitmap. A short line does
// not stop the header; output records it for the save's result.
void writeHeader(LineOutput* output, char* lineBuffer, const FltBitmap& source, const FltBitmap& converted);
