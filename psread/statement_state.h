// The statement reader's state for a statement under way: what the byte rules have stored and what
// they still wait for.
#pragma once

#include <cstdint>

#include "psread/reading_limits.h"

// The longest text the statement buffer holds besides its terminating zero.
constexpr int32_t kMaxTextLength = int32_t(kStatementBufferSize) - 1;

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
