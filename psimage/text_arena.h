// One kernel block that keeps, for the length of a call, the text of the file's procedures, the
// strings it defines and the names it uses; filled from the front, never shrunk but by rolling back
// the last piece.
#pragma once

#include <cstdint>

struct TextArena {
    uint8_t* bytes;
    uint32_t used;
    uint32_t capacity;
};

// ResultSuccess or ResultNoMemory.
int32_t startTextArena(TextArena* arena, uint32_t capacity);
void releaseTextArena(TextArena* arena);
// Appends one byte; false when the arena is full (nothing is written then).
inline bool appendByte(TextArena* arena, uint8_t byte) {
    if (arena->used >= arena->capacity) return false;
    arena->bytes[arena->used++] = byte;
    return true;
}
bool appendBytes(TextArena* arena, const uint8_t* bytes, uint32_t count);
