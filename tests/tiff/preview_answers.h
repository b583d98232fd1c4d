// What a host gets from a binary-header EPS file through the EPS module and its companion, in one line:
// fltInfo's result and description, fltLoad's result, the rows handed over and a checksum of their
// bytes and the palette. Two targets that print the same line for a file gave the same answer.
#pragma once

#include <string>

#include "tests/support/module_library.h"

std::string previewAnswer(const ModuleLibrary& module, const std::string& path);
