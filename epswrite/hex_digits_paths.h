// The row encoder's individual paths, for the dispatcher in hex_digits.cpp and for tests that force
// each one; every path writes exactly the digits the scalar path writes.
#pragma once

#include <cstdint>

#include "common/vector_paths.h"

char* appendHexDigitsScalar(const uint8_t* bytes, uint32_t count, char* out);
char* appendHexDigitsSse2(const uint8_t* bytes, uint32_t count, char* out);
char* appendHexDigitsAvx2(const uint8_t* bytes, uint32_t count, char* out);

// The given path, or the scalar one where this build or processor lacks it.
char* appendHexDigitsWith(VectorPath path, const uint8_t* bytes, uint32_t count, char* out);
