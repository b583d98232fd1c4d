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

constexpr bool isAsciiLetter(uint8_t byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }

constexpr bool isAsciiDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

// Whether the text of length characters ends with the tailLength characters at tail.
inline bool textEndsWith(const char* text, int32_t length, const char* tail, int32_t tailLength) {
    if (tailLength > length) return false;
    const char* start = text + length - tailLength;
    for (int32_t i = 0; i < tailLength; ++i) {
        if (start[i] != tail[i]) return false;
    }
    return true;
}

// Whether text begins with the length bytes at run; stops at the first byte that differs, so a text
// shorter than run differs at its zero.
inline bool textBeginsWithRun(const char* text, const char* run, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        if (text[i] != run[i]) return false;
    }
    return true;
}

// Whether text is exactly the length bytes at run.
inline bool textIsRun(const char* text, const char* run, int32_t length) {
    return textBeginsWithRun(text, run, length) && text[length] == '\0';
}

// Whether the first word of text, up to a blank or its end, is exactly the length bytes at run.
inline bool firstWordIs(const char* text, const char* run, int32_t length) {
    return textBeginsWithRun(text, run, length) && (text[length] == ' ' || text[length] == '\0');
}

// The length of text's first word: up to its first blank or its end.
inline int32_t firstWordLength(const char* text) {
    int32_t length = 0;
    while (text[length] != '\0' && text[length] != ' ') ++length;
    return length;
}
