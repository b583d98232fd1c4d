// Describes a file by name through the module's fltInfo, over a handle the host opens through the kernel.
#pragma once

#include <cstdint>

#include "filter/host_records.h"
#include "toolkit/host/filter_module.h"

// fltInfo's result, or ResultOpenError when the kernel cannot open the file.
int32_t describeFile(const FilterModule& module, const char* fileName, FltFileInfo* info);
