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

// Ours: the name index's slots, a power of two over twice kMaxDefinitions, so that probes stay short.
constexpr int32_t kDefinitionIndexSlots = 1024;
static_assert((kDefinitionIndexSlots & (kDefinitionIndexSlots - 1)) == 0 && kDefinitionIndexSlots > 2 * kMaxDefinitions,
              "the index masks its hash and never fills");
// Ours: while the indexed names begin with at most this many distinct bytes, the search compares many
// bytes with each of them at once.
constexpr int32_t kFewFirstBytes = 6;

// Ours: statements are mostly short, so the statement source's first block is small, and each further
// one twice the last up to its storage: a short statement costs one small read and a long file few.
constexpr uint32_t kFirstBlockSize = 64;
// Ours: a statement reader called on its own gives its read-ahead back before it returns, so a few
// kilobytes are enough to make a long line cost few reads.
constexpr uint32_t kCallReadAhead = 4096;
// Ours: the resolver's read-ahead once a file proves long. It lives on the stack for the one call, and
// hosts call from threads whose stacks we do not know; larger blocks gain nothing measurable, as the
// kernel reads ahead itself.
constexpr uint32_t kResolverReadAhead = 8192;
// Ours: longer statements are left to the byte rules rather than taken whole sixteen bytes at a time:
// far below the statement limit no limit test can fail there, and a long line costs the rules little
// for each byte.
constexpr uint32_t kLongestWholeStatement = 4096;
// Ours: the wide hex paths count digits in 32 bits, which a 32-bit build keeps in single registers, and
// decode a longer row in spans of this many digits; a span's end changes no decoded byte.
constexpr uint32_t kSpanDigits = uint32_t(1) << 30;
