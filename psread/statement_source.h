// The statement reader's byte source: bytes read ahead in blocks through KernelRead into storage its
// owner provides, and the one seek that gives back what was read ahead and not used, so that the file
// position ends where reading byte by byte would have left it.
#pragma once

#include <cstdint>

#include "kernel/kernel_services.h"
#include "psread/reading_limits.h"

struct StatementSource {
    int32_t file;
    uint32_t next;
    uint32_t filled;
    uint32_t blockSize;
    uint32_t capacity;
    uint8_t* block;
};

inline void openStatementSource(StatementSource* source, int32_t file, uint8_t* storage, uint32_t capacity) {
    source->file = file;
    source->next = 0;
    source->filled = 0;
    source->blockSize = kFirstBlockSize < capacity ? kFirstBlockSize : capacity;
    source->capacity = capacity;
    source->block = storage;
}

// A read that brings nothing ends the source where a one-byte read would have failed: every earlier
// byte of the block was taken, so the position is the same. A read that fails as a whole may hold
// bytes in front of the failure that reads of one byte would have brought, so the source goes on one
// byte a read from there: the statement then ends where the byte reader's would.
inline bool refillSource(StatementSource* source) {
    const int32_t got = KernelRead(source->file, source->block, source->blockSize);
    source->next = 0;
    source->filled = got > 0 ? uint32_t(got) : 0;
    if (got < 0 && source->blockSize > 1) {
        source->blockSize = source->capacity = 1;
        return refillSource(source);
    }
    if (source->blockSize < source->capacity) {
        source->blockSize = source->blockSize * 2 < source->capacity ? source->blockSize * 2 : source->capacity;
    }
    return source->filled > 0;
}

// Gives back the bytes read ahead and not used. The seek's result is not examined, as the byte
// reader's step back was not.
inline void closeStatementSource(StatementSource* source) {
    const uint32_t unused = source->filled - source->next;
    if (unused > 0) KernelSeek(source->file, -int32_t(unused), kSeekFromCurrent);
    source->next = source->filled = 0;
}
