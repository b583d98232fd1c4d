// Describes a file by name through the module's fltInfo, over a handle the host opens through the kernel.
#pragma once

#include <cstdint>

#include "filter/host_records.h"
#include "toolkit/harness/filter_module.h"

// fltInfo's result, or ResultOpenError when the kernel cannot open the file. positionAfter, when given,
// receives where fltInfo left the file, or -1 when it did not describe it.
int32_t describeFile(const FilterModule& module, const char* fileName, FltFileInfo* info,
                     int64_t* positionAfter = nullptr);
