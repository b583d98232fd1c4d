// Every fixed limit of the wider reader in one place, each with whether the format or this reader chose it.
#pragma once

#include <cstdint>

// Reader: bytes of the file read at a time under the tokenizer and the decode filters.
constexpr uint32_t kImageReadBufferSize = 64 * 1024;
// Reader: the text of the file's procedures and the strings it keeps, copied so they can run again later.
constexpr uint32_t kTextArenaSize = 2 * 1024 * 1024;
// Reader: values held by arrays and dictionaries the file builds.
constexpr uint32_t kValuePoolSize = 128 * 1024;
// Reader: slots of the definitions table (a power of two); producers' prologs define a few hundred names.
constexpr uint32_t kDefinitionSlots = 8192;
// Format (the usual implementation limit is 127): longer names are refused as nothing a producer writes.
constexpr uint32_t kMaxNameLength = 255;
// Reader: a string longer than this is not copied; hex and ASCII85 strings are read again from the file.
constexpr uint32_t kMaxHeldString = 64 * 1024;
// Format: the operand stack of the usual implementations.
constexpr uint32_t kOperandStackDepth = 500;
// Reader: procedures calling procedures, and nesting of braces, brackets and strings.
constexpr uint32_t kMaxCallDepth = 64;
constexpr uint32_t kMaxNesting = 256;
// Reader: tokens run inside the file's procedures before the file is refused (a loop of definitions
// calling each other would otherwise never end): a million, and 64 more for every byte of the file read,
// so that a long drawing through the file's own procedures is followed and the work stays linear.
constexpr uint64_t kMaxProcedureTokens = 1000 * 1000;
constexpr uint64_t kProcedureTokensPerByte = 64;
// Reader: saved graphics states whose colour space is tracked.
constexpr uint32_t kMaxGraphicsStates = 64;
// Every buffer the reader allocates is at most this large, checked before it is asked for.
constexpr uint32_t kMaxBufferSize = 16 * 1024 * 1024;
// Format: image sides and components PostScript and producers use.
constexpr int32_t kMaxImageSide = 1 << 20;
constexpr int32_t kMaxComponents = 4;
// Reader: turns of a loop the evaluator runs (for, repeat, forall over an array); longer loops are not run.
constexpr int64_t kMaxLoopTurns = 4096;
