// The buffer fltInfo allocates for the file's first bytes and the PostScript branch then uses for one
// statement at a time: at most 4999 characters and a terminating zero.
#pragma once

#include <cstdint>

constexpr uint32_t kStatementBufferSize = 5000;
constexpr uint32_t kHeaderProbeSize = 30;
