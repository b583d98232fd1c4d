// Finds the image operator in a statement, walking back through its words and into the bodies of the
// procedures it names.
#pragma once

#include <cstdint>

#include "common/vector_paths.h"
#include "psread/definition_table.h"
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

// Searches text (a statement buffer of length characters, edited in place) for "image" or "colorimage",
// going on from and leaving in words the word in hand and the name buffer. Found sets
// call->components; UsedUp means the statement holds no call; Failed means the file cannot be
// measured (a procedure that names itself, or a "colorimage" with no count in front).
ImageSearch searchImageCall(char* text, int32_t length, const DefinitionTable* table, ImageCall* call,
                            CallWords* words);

// The same on a chosen path: VectorPath::Scalar takes every last word out with pickWord and looks at
// it, as the rules read; any other path cuts the words that cannot matter without taking them out,
// finding the blanks sixteen bytes at a time where SSE2 runs. All give the same answer, text and word
// in hand. A table with a leading empty entry is searched on the plain path, as its lookups must see
// the name buffer.
ImageSearch searchImageCallWith(VectorPath path, char* text, int32_t length, const DefinitionTable* table,
                                ImageCall* call, CallWords* words);
