// Writing single lines of the EPS text: every line goes to the file in one KernelWrite.
#pragma once

#include <cstdint>

#include "epswrite/writer_limits.h"

constexpr char kLineEnd[] = "\r\n";

// The file being written, and whether any write on it stored fewer bytes than asked. Every count is
// examined here: a kernel need not keep a handle in error after a short write, so a short line the
// save goes on after must still fail the save in the end.
struct LineOutput {
    int32_t handle;
    bool cameUpShort;
};

// Writes length bytes of text, line end included; true when the kernel took every byte.
bool writeLine(LineOutput* output, const char* text, uint32_t length);
// Writes a zero-terminated text, line end included; true when the kernel took every byte.
bool writeLineText(LineOutput* output, const char* text);
