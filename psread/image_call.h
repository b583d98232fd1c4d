// What the image search finds and what it keeps from one statement to the next.
#pragma once

#include <cstdint>

#include "psread/reading_limits.h"

enum class ImageSearch { Found, UsedUp, Failed };

struct ImageCall {
    int32_t components;     // 1 for "image", the digit in front of "colorimage"
    int32_t operandOffset;  // words in front of the width; kept from one statement's search to the next
    // The statement's length where the last search first entered a procedure's body, its text then
    // ending in the procedure's name; 0 when it entered none.
    int32_t siteLength;
};

// The word in hand and the name under comparison, kept for the whole identification: a search of an
// empty text goes on with the word the search before left, and an operand missing from the call with
// the word the operand before it left. Both start empty.
struct CallWords {
    char word[kWordBufferSize];
    char name[kWordBufferSize];
};
