// A statement begun afresh that a span holds whole in one of its two commonest shapes, taken sixteen
// bytes at a time: a line of plain bytes and single blanks ending in a line end, and a definition
// «/name ... def» of such bytes followed by a printable byte. Every other statement is left to the byte
// rules, which give these two shapes the same text, length and bytes used.
#pragma once

#include <cstdint>

#include "psread/definition_table.h"

struct WholeStatement {
    uint32_t used;   // bytes of the span consumed; the look-ahead after a definition is not
    int32_t length;  // characters up to the text's first zero
    bool searched;   // the text is stored as the image search leaves a statement it finds no call in
};

// Stores the statement at the start of bytes into text (a statement buffer of kStatementBufferSize
// bytes) as the byte rules would: the same characters and zero, the bytes behind it untouched. endWord
// is the caller's end word, of endWordLength characters. False, with nothing written, when the span
// does not hold such a statement whole or the build has no SSE2 code. Called only where SSE2 runs.
// With a table, a line that is no comment, whose first word fits the word buffer and none of whose
// words begins with a byte the search would look at is stored with its blanks after the first byte
// cut to zeros, as the search cuts them, and marked searched; without one (nullptr) no text is cut.
bool takeWholeStatement(char* text, const uint8_t* bytes, uint32_t count, const char* endWord,
                        int32_t endWordLength, const DefinitionTable* table, WholeStatement* taken);

// Copies the first word of a text marked searched, of length characters and so fitting the word
// buffer, into word (kWordBufferSize bytes): the word the search would leave in hand.
void takeSearchedWord(char* word, const char* text, int32_t length);
