// The statement rules as a step over a span of bytes in memory: the reader's state carries a statement
// across spans, so the bytes may come from any source, a block at a time or one byte at a time.
#pragma once

#include <cstdint>

#include "common/vector_paths.h"
#include "psread/statement_state.h"

enum class StatementEnd {
    NeedsMore,  // every byte of the span was used; the statement goes on in the next span
    Ended,      // a statement is ready in the text (the reader's 1)
    Failed,     // no statement can be completed (the reader's -1)
};

struct StatementStep {
    StatementEnd end;
    uint32_t used;  // bytes of the span consumed; a byte looked ahead at is not
};

// A statement not yet begun, to be closed by "def" or endWord (possibly empty).
void beginStatement(StatementState* state, const char* endWord);

// Applies the rules to the count bytes at bytes, storing into text (a statement buffer of
// kStatementBufferSize bytes). At the end of input a statement that still needs more has failed.
// path chooses how runs of plain bytes are taken (readerPathFor): the plain path applies the rules byte
// by byte, the SSE2 path takes plain runs many bytes at a time, sixteen at once. All give the same
// result, text and bytes used.
StatementStep stepStatement(StatementState* state, char* text, const uint8_t* bytes, uint32_t count, VectorPath path);
