// Small operations on zero-terminated 8-bit texts, byte by byte.
#pragma once

#include <cstdint>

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
