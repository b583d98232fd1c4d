// Every fixed size of the EPS writer, in one place ("kept": what every file the module has written
// looks like, which readers and the module's own loader rely on; "ours": a choice of this code).
#pragma once

#include <cstdint>

// Kept: a full line of samples holds 60 bytes as 120 hex digits, well within the 255 characters a
// line of a conforming file may have.
constexpr uint32_t kBytesPerFullLine = 60;
// Ours: the line buffer holds the longest line written (120 digits), its line end and a zero, with room
// to spare.
constexpr uint32_t kLineBufferSize = 130;
