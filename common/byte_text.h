// Small operations on 8-bit texts and byte runs, exact and byte by byte on every target: the system's
// own comparisons go by locale.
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

inline int32_t textLength(const char* text) {
    int32_t length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

// Copies from and its zero; the two may overlap when to lies before from.
inline void copyText(char* to, const char* from) {
    while ((*to++ = *from++) != '\0') {
    }
}

inline bool textStartsWith(const char* text, const char* head) {
    for (; *head != '\0'; ++text, ++head) {
        if (*text != *head) return false;
    }
    return true;
}

// What follows the last separator in text; all of text when it holds none.
inline char* afterLast(char* text, char separator) {
    char* start = text;
    for (char* c = text; *c != '\0'; ++c) {
        if (*c == separator) start = c + 1;
    }
    return start;
}
