// Every fixed size of the PostScript text branch, in one place. "Kept" sizes are the module's
// long-standing behaviour, which decides what loads and what is refused, so files and hosts rely on
// them; "ours" sizes are choices of this code that change nothing a caller sees.
#pragma once

#include <cstdint>

// Kept: fltInfo's buffer, then one statement at a time: at most 4999 characters and a zero.
constexpr uint32_t kStatementBufferSize = 5000;
// Kept: definitions beyond the first 500 are not remembered (a name defined later does not resolve).
constexpr int32_t kMaxDefinitions = 500;
// Kept: the word in hand and an entry's name: at most 99 characters and a zero.
constexpr uint32_t kWordBufferSize = 100;
// Kept: the end word set by an abbreviation such as «/bd {bind def} bind def»: at most 11 characters.
constexpr uint32_t kEndWordSize = 12;
// Format: a palette of 8-bit indices has 256 entries.
constexpr int32_t kPaletteSlots = 256;
// Kept: the row buffer holds one row of 32-bit pixels at the wider width plus this many bytes, the size
// the toolkit's filters give it; the decoder writes only a row's bytes.
constexpr int64_t kRowBufferSlack = 16;
// Format: PostScript's longest string, and so the longest unit a plane's data procedure can read.
constexpr uint32_t kMaxPlaneUnit = 65535;
// Ours: how far a plane's data procedure is followed through definitions before it counts as more
// than a read of one string; anything beyond is refused, never guessed.
constexpr int32_t kMaxProcedureNesting = 8;
constexpr int32_t kMaxProcedureBodyWords = 16;
constexpr int32_t kMaxProcedureStack = 8;
// Ours: the last words of an image call examined for «[...] procedures true N colorimage».
constexpr int32_t kCallTailWords = 64;
