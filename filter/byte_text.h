// Exact, byte-by-byte text comparison on every target: the system's own comparison goes by locale.
#pragma once

#include <cstddef>
#include <cstdint>

inline bool textEquals(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

inline bool bytesEqual(const void* a, const void* b, size_t count) {
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    for (size_t i = 0; i < count; ++i) {
        if (x[i] != y[i]) return false;
    }
    return true;
}
