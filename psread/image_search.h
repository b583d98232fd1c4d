// Finds the image operator in a statement, walking back through its words and into the bodies of the
// procedures it names.
#pragma once

#include <cstdint>

#include "common/vector_paths.h"
#include "psread/definition_table.h"

enum class ImageSearch { Found, UsedUp, Failed };

struct ImageCall {
    int32_t components;     // 1 for "image", the digit in front of "colorimage"
    int32_t operandOffset;  // words in front of the width; kept from one statement's search to the next
};

// Searches text (a statement buffer of length characters, edited in place) for "image" or "colorimage". Found sets
// call->components; UsedUp means the statement holds no call; Failed means the file cannot be
// measured (a procedure that names itself, or a "colorimage" with no count in front).
ImageSearch searchImageCall(char* text, int32_t length, const DefinitionTable* table, ImageCall* call);

// The same on a chosen path: VectorPath::Scalar takes every last word out with pickWord and looks at
// it, as the rules read; any other path cuts the words that cannot matter without taking them out,
// finding the blanks sixteen bytes at a time where SSE2 runs. All give the same answer and text.
ImageSearch searchImageCallWith(VectorPath path, char* text, int32_t length, const DefinitionTable* table,
                                ImageCall* call);
