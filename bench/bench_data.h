// Inputs the inner-loop benchmarks share: hex text laid out the way our writer lays it out, and a long
// image-free prologue written to a temporary file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Rows of width random bytes as upper-case digit lines of 60 bytes (120 digits) ending in CR LF, each
// row closed by a shorter line, as the writer ends every row.
std::vector<uint8_t> writerHexText(int32_t width, int32_t height);

// A file of statements like «/x 12 def 10 20 moveto 30 40 lineto stroke» after definitions first
// made; returns its path. The caller removes it.
std::string writePrologueFile(size_t bytes, int32_t definitions);

int64_t fileBytes(const std::string& path);
