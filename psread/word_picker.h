// Picks one blank-separated word out of a zero-terminated text.
#pragma once

#include <cstdint>

constexpr int32_t kLastWord = -1;

enum : int32_t {
    kWordCopied = 1,
    kNoSuchWord = -1,
    // The word exists but it and its zero do not fit the output; the output is left untouched.
    kWordTooLong = 0,
};

// Copies word wordNumber (1 for the first, kLastWord for the last) of text into output, which holds
// outputSize bytes. Only the blank 0x20 separates words; two adjacent blanks enclose an empty word.
// The last word of an empty text leaves the output untouched and still counts as copied.
int32_t pickWord(const char* text, char* output, uint32_t outputSize, int32_t wordNumber);
