// The statement rules as a step over a span of bytes in memory: the reader's state carries a statement
// across spans, so the bytes may come from any source, a block at a time or one byte at a time.
#pragma once

#include <cstdint>

#include "common/vector_paths.h"
#include "psread/reading_limits.h"

// The longest text the statement buffer holds besides its terminating zero.
constexpr int32_t kMaxTextLength = int32_t(kStatementBufferSize) - 1;

enum class StatementEnd {
    NeedsMore,  // every byte of the span was used; the statement goes on in the next span
    Ended,      // a statement is ready in the text (the reader's 1)
    Failed,     // no statement can be completed (the reader's -1)
};

struct StatementStep {
    StatementEnd end;
    uint32_t used;  // bytes of the span consumed; a byte looked ahead at is not
};

// Where the next byte goes: through the byte rules, as the line feed a carriage return must be followed
// by, or as the look-ahead after the last open definition closed, which decides without consuming it.
enum class StatementPhase : uint8_t { Bytes, AfterCarriageReturn, LookingAhead };

struct StatementState {
    int32_t length;           // characters stored in the text
    int32_t openDefinitions;  // slashes read and not yet balanced
    int32_t braceDepth;       // '{' read minus '}' read
    int32_t slashPosition;    // the length when the latest slash was read
    int32_t insertedBlanks;   // blanks inserted for pending blanks
    bool slashPending;
    bool blankPending;
    bool letterSeen;
    StatementPhase phase;
    // The caller's end word, which does not change during a statement; its length, and the byte that
    // can complete a closing besides the 'f' of "def".
    const char* endWord;
    int32_t endWordLength;
    uint8_t endWordLast;
};

// A statement not yet begun, to be closed by "def" or endWord (possibly empty).
void beginStatement(StatementState* state, const char* endWord);

// Applies the rules to the count bytes at bytes, storing into text (a statement buffer of
// kStatementBufferSize bytes). At the end of input a statement that still needs more has failed.
// path chooses how runs of plain bytes are taken (readerPathFor): the plain path applies the rules byte
// by byte, the SSE2 path takes plain runs many bytes at a time, sixteen at once. All give the same
// result, text and bytes used.
StatementStep stepStatement(StatementState* state, char* text, const uint8_t* bytes, uint32_t count,
                            VectorPath path);
