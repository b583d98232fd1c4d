#include "psread/hex_raster_loader.h"

#include "filter/result_codes.h"

int32_t loadHexRaster(FltLoadRequest*, FltFileInfo*) { return ResultBadFormat; }
