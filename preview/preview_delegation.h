// The binary-header branch: binary-header EPS files are read through their TIFF preview by the companion.
#pragma once

#include <cstdint>

#include "filter/host_records.h"

// header: the file's first kBinaryHeaderSize bytes, as identification read them.
int32_t identifyPreview(FltInfoRequest* request, const void* header);
int32_t loadPreview(FltLoadRequest* request);
