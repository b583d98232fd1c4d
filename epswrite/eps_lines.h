// Writing single lines of the EPS text: every line goes to the file in one KernelWrite.
#pragma once

#include <cstdint>

// One line of at most 120 digits, its line end and a terminating zero fit here.
constexpr uint32_t kLineBufferSize = 130;
constexpr char kLineEnd[] = "\r\n";

// Writes a zero-terminated text, line end included; true when the kernel took every byte.
bool writeLineText(int32_t handle, const char* text);
