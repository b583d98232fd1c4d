// Finds the image operator in a statement, walking back through its words and into the bodies of the
// procedures it names.
#pragma once

#include <cstdint>

#include "common/vector_paths.h"
#include "psread/definition_table.h"
#include "psread/image_call.h"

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
