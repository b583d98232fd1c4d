// The bytes under a decode chain: the file through the kernel from its current position, or a string
// held in memory. Every reader takes its bytes through one buffer and consumes exactly those it decoded,
// so a filter that meets its end marker leaves the next byte to whoever reads after it (the next row's
// filters, the next plane's procedure).
#pragma once

#include <cstdint>

struct ByteSpan {
    const uint8_t* data;
    uint32_t size;
};

struct ByteInput {
    int32_t file;          // kernel handle, or -1 for bytes in memory
    uint8_t* buffer;       // kernel block of capacity bytes (file input only)
    const uint8_t* bytes;  // what is unread: bytes[start, end)
    uint32_t capacity;
    uint32_t start;
    uint32_t end;
    bool ended;       // no byte is left beyond end
    int32_t failure;  // 0, or the result code of a read that failed
};

// File input: allocates a buffer of bufferSize bytes through the kernel; ResultSuccess or ResultNoMemory.
int32_t startFileInput(ByteInput* input, int32_t file, uint32_t bufferSize);
// Memory input over size bytes the caller keeps alive.
void startMemoryInput(ByteInput* input, const uint8_t* bytes, uint32_t size);
// Frees the buffer; the file stays open (its owner closes it).
void releaseInput(ByteInput* input);

// The unread bytes, at least one unless the input ended (size 0) or a read failed (size 0, failure set).
ByteSpan peekInput(ByteInput* input);
// Marks count bytes of the last peek as used.
void consumeInput(ByteInput* input, uint32_t count);
