// Finds the image's width, height and bits per sample among a PostScript text file's statements.
#pragma once

#include <cstdint>

#include "filter/host_records.h"
#include "psread/data_procedures.h"

// Takes over fltInfo's statement buffer and releases it; 1, 0 or -1. A load passes dataForm to learn
// how the samples reach the image call (left as plain hex data when no call is found); fltInfo passes null.
int32_t resolveImageGeometry(FltInfoRequest* request, char* statementBuffer, ImageDataForm* dataForm = nullptr);
