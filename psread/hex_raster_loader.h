// Decodes the hexadecimal image of a PostScript text EPS file into the host's bitmap, row by row.
#pragma once

#include <cstdint>

#include "filter/host_records.h"

int32_t loadHexRaster(FltLoadRequest* request, FltFileInfo* info);
