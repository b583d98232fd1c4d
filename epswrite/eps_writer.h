// Writes an 8-bit image as a PostScript text EPS file with a hexadecimal image.
#pragma once

#include <cstdint>

#include "filter/host_records.h"

int32_t writeEps(FltSaveRequest* request);
