// Fixed sizes of the geometry resolver's working storage.
#pragma once

#include <cstdint>

constexpr int32_t kMaxDefinitions = 500;
// The word in hand and an entry's name: at most 99 characters and a zero.
constexpr uint32_t kWordBufferSize = 100;
// The end word set by an abbreviation such as «/bd {bind def} bind def»: at most 11 characters.
constexpr uint32_t kEndWordSize = 12;
