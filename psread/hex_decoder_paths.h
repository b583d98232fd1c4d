// The row decoder's individual paths, for the dispatcher in hex_decoder.cpp and for tests that force
// each one. Every path keeps the byte rules of the scalar path exactly; the wide ones take runs of
// clean digit pairs (0-9, A-F, a-f) many at a time and leave every other stretch to the scalar path.
#pragma once

#include <cstdint>

#include "common/vector_paths.h"

// The bytes every path passes over between digits. Static, as each of its copies may be compiled with
// another processor's instructions and must not stand in for the others at link time.
static inline bool isSkippedByte(uint8_t byte) { return byte == ' ' || byte == '\r' || byte == '\n'; }

uint32_t decodeHexDigitsScalar(const uint8_t* bytes, uint32_t count, uint8_t* row, uint64_t* digitCount,
                               uint64_t digitTarget);
uint32_t decodeHexDigitsSse2(const uint8_t* bytes, uint32_t count, uint8_t* row, uint64_t* digitCount,
                             uint64_t digitTarget);
uint32_t decodeHexDigitsAvx2(const uint8_t* bytes, uint32_t count, uint8_t* row, uint64_t* digitCount,
                             uint64_t digitTarget);

// The given path, or the scalar one where this build or processor lacks it.
uint32_t decodeHexDigitsWith(VectorPath path, const uint8_t* bytes, uint32_t count, uint8_t* row, uint64_t* digitCount,
                             uint64_t digitTarget);
