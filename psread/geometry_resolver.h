// Finds the image's width, height and bits per sample among a PostScript text file's statements.
#pragma once

#include <cstdint>

#include "filter/host_records.h"

// Takes over fltInfo's statement buffer and releases it; 1, 0 or -1.
int32_t resolveImageGeometry(FltInfoRequest* request, char* statementBuffer);
