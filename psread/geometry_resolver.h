// Finds the image's width, height and bits per sample among a PostScript text file's statements.
#pragma once

#include <cstdint>

#include "filter/host_records.h"
#include "psread/data_procedures.h"
#include "psread/statement_buffer.h"

// Reads the statements into the identification's buffer, which holds the file's first bytes, and
// releases it; 1, 0 or -1. A load passes dataForm to learn how the samples reach the image call (left
// as plain hex data when no call is found); fltInfo passes null.
int32_t resolveImageGeometry(FltInfoRequest* request, StatementBuffer statementBuffer,
                             ImageDataForm* dataForm = nullptr);
