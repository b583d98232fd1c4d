// The binary-header branch: binary-header EPS files are read through their TIFF preview by the companion.
#pragma once

#include <cstdint>

#include "filter/host_records.h"

// Takes over fltInfo's statement buffer, which holds the file's 30 header bytes, and releases it.
int32_t identifyPreview(FltInfoRequest* request, char* headerBuffer);
int32_t loadPreview(FltLoadRequest* request);
