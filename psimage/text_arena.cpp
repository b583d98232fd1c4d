// The arena of a reading: one kernel block filled from the front.
#include "psimage/text_arena.h"

#include "filter/result_codes.h"
#include "kernel/kernel_services.h"

// Takes one block at the start and never regrows or moves it, so offsets into it hold until
// release; a failed allocation leaves capacity 0, which makes later appends of data return false.
int32_t startTextArena(TextArena* arena, uint32_t capacity) {
    arena->bytes = static_cast<uint8_t*>(KernelAlloc(capacity));
    arena->used = 0;
    arena->capacity = arena->bytes != nullptr ? capacity : 0;
    return arena->bytes != nullptr ? ResultSuccess : ResultNoMemory;
}

void releaseTextArena(TextArena* arena) {
    if (arena->bytes != nullptr) KernelFree(arena->bytes);
    // Cleared so that a second release frees nothing.
    arena->bytes = nullptr;
    arena->used = arena->capacity = 0;
}

bool appendBytes(TextArena* arena, const uint8_t* bytes, uint32_t count) {
    // Compared by subtraction because used + count could wrap; with capacity 100 and used 90, a
    // count of 11 is refused whole.
    if (count > arena->capacity - arena->used) return false;
    for (uint32_t i = 0; i < count; ++i) arena->bytes[arena->used + i] = bytes[i];
    arena->used += count;
    return true;
}
