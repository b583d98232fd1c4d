// The statement reader as it first was, one kernel read per byte and a seek back after each look-ahead:
// the reference the block-reading reader must match in every result, text and file position.
#include "tests/perf/byte_reader_reference.h"

#include "common/byte_text.h"
#include "kernel/kernel_services.h"
#include "psread/reading_limits.h"

namespace {

// The longest text the buffer holds besides its terminating zero.
constexpr int32_t kMaxTextLength = int32_t(kStatementBufferSize) - 1;

bool readByte(int32_t fileHandle, uint8_t* byte) { return KernelRead(fileHandle, byte, 1) >= 1; }
void unreadByte(int32_t fileHandle) { KernelSeek(fileHandle, -1, kSeekFromCurrent); }

bool isLetter(uint8_t byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }
bool isDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

bool endsWith(const char* text, int32_t length, const char* tail, int32_t tailLength) {
    if (tailLength > length) return false;
    const char* start = text + length - tailLength;
    for (int32_t i = 0; i < tailLength; ++i) {
        if (start[i] != tail[i]) return false;
    }
    return true;
}

struct ReaderState {
    int32_t length = 0;
    int32_t openDefinitions = 0;
    int32_t braceDepth = 0;
    int32_t slashPosition = 0;
    bool slashPending = false;
    bool blankPending = false;
    bool letterSeen = false;
    int32_t insertedBlanks = 0;
};

enum class Step { Next, Ended, Failed };

// A line end outside a definition ends a statement only once it holds a letter: lines of bare numbers
// run on into the next line without a blank.
Step lineEnded(const ReaderState& state) {
    return state.length > 0 && state.letterSeen ? Step::Ended : Step::Next;
}

// Stores byte with the blank and slash it may carry in front; false when they would not fit.
bool storeByte(ReaderState& state, char* text, uint8_t byte) {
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
        if (isDigit(byte)) --state.openDefinitions;
    }
    text[state.length++] = char(byte);
    state.slashPending = false;
    text[state.length] = '\0';
    return true;
}

// Whether the text just stored closes one open definition (or, through the end word, all of them).
bool closesDefinition(ReaderState& state, const char* text, const char* endWord) {
    if (state.openDefinitions <= 0) return false;
    // Inside braces a "def" counts only for a slash read after the statement's first character, so a
    // procedure body's bare "def" does not close the definition that opened it.
    if ((state.braceDepth == 0 || state.slashPosition > 0) && endsWith(text, state.length, "def", 3)) {
        --state.openDefinitions;
        return true;
    }
    const int32_t endWordLength = textLength(endWord);
    if (state.braceDepth == 0 && endWordLength > 0 && endWordLength < state.length &&
        endsWith(text, state.length, endWord, endWordLength)) {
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

// After the last open definition closed: a printable byte next starts the next statement and stays
// unread; a control byte or one above 0x7F keeps the statement going.
Step lookAhead(int32_t fileHandle) {
    uint8_t next = 0;
    if (!readByte(fileHandle, &next)) return Step::Failed;
    unreadByte(fileHandle);
    return int8_t(next) < 0x20 ? Step::Next : Step::Ended;
}

Step takeCarriageReturn(int32_t fileHandle, const ReaderState& state) {
    uint8_t next = 0;
    if (!readByte(fileHandle, &next) || next != '\n') return Step::Failed;
    if (state.openDefinitions > 0) return Step::Next;
    return lineEnded(state);
}

Step takeByte(int32_t fileHandle, ReaderState& state, char* text, const char* endWord, uint8_t byte) {
    if (isLetter(byte)) state.letterSeen = true;
    switch (byte) {
        case '/':
            ++state.openDefinitions;
            state.slashPosition = state.length;
            state.slashPending = true;
            return Step::Next;
        case '{': ++state.braceDepth; return Step::Next;
        case '}': --state.braceDepth; return Step::Next;
        case '\r':
            if (state.openDefinitions > 0) state.blankPending = true;
            return takeCarriageReturn(fileHandle, state);
        case '\n':
            if (state.openDefinitions > 0) {
                state.blankPending = true;
                return Step::Next;
            }
            return lineEnded(state);
        default: break;
    }
    if ((byte == ' ' || byte == '\t') && state.length > 0) {
        state.blankPending = true;
        return Step::Next;
    }
    if (!storeByte(state, text, byte)) return Step::Failed;
    if (!closesDefinition(state, text, endWord) || state.openDefinitions > 0) return Step::Next;
    return lookAhead(fileHandle);
}

}  // namespace

int32_t readStatementByteByByte(int32_t fileHandle, char* text, const char* endWord) {
    ReaderState state;
    for (;;) {
        uint8_t byte = 0;
        if (!readByte(fileHandle, &byte)) return -1;
        // The byte is consumed and lost: an over-long statement is given up, not split.
        if (state.length > kMaxTextLength - 1) return -1;
        const Step step = takeByte(fileHandle, state, text, endWord, byte);
        if (step == Step::Ended) return 1;
        if (step == Step::Failed) return -1;
    }
}
