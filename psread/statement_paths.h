// The statement reader's and the image search's individual paths, and the one choice between them.
// Every path keeps the plain path's rules exactly: the SSE2 ones take the commonest stretches many
// bytes at a time and leave every other one to the plain code.
#pragma once

#include <cstdint>

#include "common/vector_paths.h"
#include "psread/definition_table.h"
#include "psread/statement_state.h"

// The path the statement rules, the whole-statement step and the image search take for the one asked
// for: the SSE2 code where a vector path is asked for and SSE2 runs here (they have no AVX2 code of
// their own), the plain code otherwise.
static inline VectorPath readerPathFor(VectorPath asked) {
    const bool wide = asked != VectorPath::Scalar && vectorPathRuns(asked) && vectorPathRuns(VectorPath::Sse2);
    return wide ? VectorPath::Sse2 : VectorPath::Scalar;
}

#if ZP_HAVE_SSE2_PATHS
// statement_step_sse2.cpp. With no slash waiting, blanks and plain bytes that cannot complete a
// closing take the byte rules' steps without the closing tests, and a plain byte starts a run stored
// many bytes at once; true when byte, just taken from bytes at *at - 1, was taken so.
bool takeInRunSse2(StatementState* state, char* text, uint8_t byte, const uint8_t* bytes, uint32_t count,
                   uint32_t* at);
// The text's length up to its first zero, sixteen bytes at a time while they lie inside the buffer.
int32_t textLengthSse2(const char* text);

// whole_statement_sse2.cpp. A statement begun afresh that a span holds whole in one of its two
// commonest shapes: a line of plain bytes and single blanks ending in a line end, and a definition
// «/name ... def» of such bytes followed by a printable byte. Every other statement is left to the
// byte rules, which give these two shapes the same text, length and bytes used.
struct WholeStatement {
    uint32_t used;   // bytes of the span consumed; the look-ahead after a definition is not
    int32_t length;  // characters up to the text's first zero
    bool searched;   // the image search's shortcut passed the line by: it is stored as the search leaves it
};

// Stores the statement at the start of bytes into text (a statement buffer of kStatementBufferSize
// bytes) as the byte rules would: the same characters and zero, the bytes behind it untouched. endWord
// is the caller's end word, of endWordLength characters. False, with nothing written, when the span
// does not hold such a statement whole. With a table, a line the image search's shortcut passes by
// (LineShortcut) is stored as the search leaves it and marked searched; without one (nullptr) no text
// is cut.
bool takeWholeStatementSse2(char* text, const uint8_t* bytes, uint32_t count, const char* endWord,
                            int32_t endWordLength, const DefinitionTable* table, WholeStatement* taken);
#endif
