// The statement rules: byte rules, the two ways a definition closes, and the look-ahead that decides
// where a closed definition ends, applied to a span of bytes; on the SSE2 path runs of plain bytes are
// taken many at a time (statement_step_sse2.cpp).
#include "psread/statement_step.h"

#include "common/byte_text.h"
#include "psread/reading_limits.h"
#include "psread/statement_paths.h"

namespace {

// What one byte's rules leave to the step: go on, end or fail the statement, take the next byte as a
// carriage return's line feed, or look at it ahead.
enum class ByteOutcome { Next, Ended, Failed, AwaitLineFeed, LookAhead };

// A line end outside a definition ends a statement only once it holds a letter: lines of bare numbers
// run on into the next line without a blank.
ByteOutcome lineEnded(const StatementState& state) {
    return state.length > 0 && state.letterSeen ? ByteOutcome::Ended : ByteOutcome::Next;
}

// Stores byte with the blank and slash it may carry in front; false when they would not fit.
bool storeByte(StatementState& state, char* text, uint8_t byte) {
    const bool withBlank = state.blankPending && state.length > 0;
    const int32_t needed = 1 + (withBlank ? 1 : 0) + (state.slashPending ? 1 : 0);
    if (state.length + needed > kMaxTextLength) return false;
    if (withBlank) {
        text[state.length++] = ' ';
        state.blankPending = false;
        ++state.insertedBlanks;
    }
    if (state.slashPending) {
        text[state.length++] = '/';
        // A slash before a digit, as in a date or a fraction, opens no definition.
        if (isAsciiDigit(byte)) --state.openDefinitions;
    }
    text[state.length++] = char(byte);
    state.slashPending = false;
    text[state.length] = '\0';
    return true;
}

// Whether the text just stored closes one open definition (or, through the end word, all of them).
bool closesDefinition(StatementState& state, const char* text) {
    if (state.openDefinitions <= 0) return false;
    // Inside braces a "def" counts only for a slash read after the statement's first character, so a
    // procedure body's bare "def" does not close the definition that opened it.
    if ((state.braceDepth == 0 || state.slashPosition > 0) && textEndsWith(text, state.length, "def", 3)) {
        --state.openDefinitions;
        return true;
    }
    const int32_t endWordLength = state.endWordLength;
    if (state.braceDepth == 0 && endWordLength > 0 && endWordLength < state.length &&
        textEndsWith(text, state.length, state.endWord, endWordLength)) {
        // «/s /show bd»: an abbreviated "bind def" with two inserted blanks closes both slashes.
        if (state.insertedBlanks == 2) {
            state.openDefinitions = 0;
        } else {
            --state.openDefinitions;
        }
        return true;
    }
    return false;
}

ByteOutcome takeByte(StatementState& state, char* text, uint8_t byte) {
    if (isAsciiLetter(byte)) state.letterSeen = true;
    switch (byte) {
        case '/':
            ++state.openDefinitions;
            state.slashPosition = state.length;
            state.slashPending = true;
            return ByteOutcome::Next;
        case '{': ++state.braceDepth; return ByteOutcome::Next;
        case '}': --state.braceDepth; return ByteOutcome::Next;
        case '\r':
            if (state.openDefinitions > 0) state.blankPending = true;
            return ByteOutcome::AwaitLineFeed;
        case '\n':
            if (state.openDefinitions > 0) {
                state.blankPending = true;
                return ByteOutcome::Next;
            }
            return lineEnded(state);
        default: break;
    }
    if ((byte == ' ' || byte == '\t') && state.length > 0) {
        state.blankPending = true;
        return ByteOutcome::Next;
    }
    if (!storeByte(state, text, byte)) return ByteOutcome::Failed;
    if (!closesDefinition(state, text) || state.openDefinitions > 0) return ByteOutcome::Next;
    return ByteOutcome::LookAhead;
}

// The byte after a carriage return: only a line feed makes a line end.
ByteOutcome takeLineFeed(const StatementState& state, uint8_t byte) {
    if (byte != '\n') return ByteOutcome::Failed;
    if (state.openDefinitions > 0) return ByteOutcome::Next;
    return lineEnded(state);
}

}  // namespace

void beginStatement(StatementState* state, const char* endWord) {
    *state = StatementState{};
    state->phase = StatementPhase::Bytes;
    state->endWord = endWord;
    state->endWordLength = textLength(endWord);
    state->endWordLast = state->endWordLength > 0 ? uint8_t(endWord[state->endWordLength - 1]) : uint8_t('f');
}

StatementStep stepStatement(StatementState* state, char* text, const uint8_t* bytes, uint32_t count, VectorPath path) {
    const bool inRuns = readerPathFor(path) == VectorPath::Sse2;
    uint32_t at = 0;
    while (at < count) {
        ByteOutcome outcome;
        if (state->phase == StatementPhase::AfterCarriageReturn) {
            state->phase = StatementPhase::Bytes;
            outcome = takeLineFeed(*state, bytes[at++]);
        } else {
            // A printable byte after a closed definition starts the next statement and stays unused; a
            // control byte or one above 0x7F keeps the statement going and is taken as any other.
            if (state->phase == StatementPhase::LookingAhead) {
                if (int8_t(bytes[at]) >= 0x20) return {StatementEnd::Ended, at};
                state->phase = StatementPhase::Bytes;
            }
            const uint8_t byte = bytes[at++];
            // The byte is consumed and lost: an over-long statement is given up, not split.
            if (state->length > kMaxTextLength - 1) return {StatementEnd::Failed, at};
#if ZP_HAVE_SSE2_PATHS
            // With no slash waiting, blanks and plain bytes that cannot complete a closing take the
            // byte rules' steps without the closing tests, and a plain byte starts a run.
            if (inRuns && !state->slashPending) {
                if (isPlain(byte) && !mayClose(*state, byte)) {
                    if (takePlainRunSse2(state, text, byte, bytes, count, &at)) continue;
                } else if ((byte == ' ' || byte == '\t') && state->length > 0) {
                    state->blankPending = true;
                    continue;
                }
            }
#endif
            outcome = takeByte(*state, text, byte);
        }
        switch (outcome) {
            case ByteOutcome::Next: break;
            case ByteOutcome::Ended: return {StatementEnd::Ended, at};
            case ByteOutcome::Failed: return {StatementEnd::Failed, at};
            case ByteOutcome::AwaitLineFeed: state->phase = StatementPhase::AfterCarriageReturn; break;
            case ByteOutcome::LookAhead: state->phase = StatementPhase::LookingAhead; break;
        }
    }
    return {StatementEnd::NeedsMore, count};
}
