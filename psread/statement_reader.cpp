// The statement reader: byte rules, the two ways a definition closes, and the look-ahead that decides
// where a closed definition ends. Bytes come from a source that reads ahead in blocks; the position
// is given back before every return.
#include "psread/statement_reader.h"

#include "filter/statement_buffer.h"
#include "psread/plain_text.h"
#include "psread/statement_source.h"

namespace {

// The longest text the buffer holds besides its terminating zero.
constexpr int32_t kMaxTextLength = int32_t(kStatementBufferSize) - 1;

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
    // The end word's length, and the byte that can complete a closing: 'f' of "def", or the end
    // word's last byte; the caller's end word does not change during a call.
    int32_t endWordLength = 0;
    uint8_t endWordLast = 'f';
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
    const int32_t endWordLength = state.endWordLength;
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
Step lookAhead(StatementSource* source) {
    uint8_t next = 0;
    if (!peekSourceByte(source, &next)) return Step::Failed;
    return int8_t(next) < 0x20 ? Step::Next : Step::Ended;
}

Step takeCarriageReturn(StatementSource* source, const ReaderState& state) {
    uint8_t next = 0;
    if (!takeSourceByte(source, &next) || next != '\n') return Step::Failed;
    if (state.openDefinitions > 0) return Step::Next;
    return lineEnded(state);
}

Step takeByte(StatementSource* source, ReaderState& state, char* text, const char* endWord, uint8_t byte) {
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
            return takeCarriageReturn(source, state);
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
    return lookAhead(source);
}

// Bytes without a rule of their own: stored as they stand.
struct PlainBytes {
    bool plain[256];
};

constexpr PlainBytes makePlainBytes() {
    PlainBytes table{};
    for (int byte = 0; byte < 256; ++byte) {
        table.plain[byte] = byte != '/' && byte != '{' && byte != '}' && byte != '\r' && byte != '\n' &&
                            byte != ' ' && byte != '\t';
    }
    return table;
}

constexpr PlainBytes kPlainBytes = makePlainBytes();

// Only a stored 'f' or the end word's last byte can complete a closing, and only while a definition is
// open; every other stored byte skips the closing tests.
bool mayClose(const ReaderState& state, uint8_t byte) {
    return state.openDefinitions > 0 && (byte == 'f' || byte == state.endWordLast);
}

// The plain bytes right behind in the block, stored in one pass with the length held in a register;
// the general steps take over at the first other byte, at the end of the block and at the length
// limit. Only the last terminating zero is written: the others would be overwritten by the run.
void storePlainRun(StatementSource* source, ReaderState& state, char* text) {
    int32_t length = state.length;
    uint32_t next = source->next;
    bool letterSeen = state.letterSeen;
    while (next < source->filled && length < kMaxTextLength && kPlainBytes.plain[source->block[next]] &&
           !mayClose(state, source->block[next])) {
        const uint8_t byte = source->block[next++];
        letterSeen = letterSeen || isLetter(byte);
        text[length++] = char(byte);
    }
    text[length] = '\0';
    state.length = length;
    state.letterSeen = letterSeen;
    source->next = next;
}

int32_t readFromSource(StatementSource* source, char* text, const char* endWord) {
    ReaderState state;
    state.endWordLength = textLength(endWord);
    if (state.endWordLength > 0) state.endWordLast = uint8_t(endWord[state.endWordLength - 1]);
    for (;;) {
        uint8_t byte = 0;
        if (!takeSourceByte(source, &byte)) return -1;
        // The byte is consumed and lost: an over-long statement is given up, not split.
        if (state.length > kMaxTextLength - 1) return -1;
        // With no slash waiting, blanks and plain bytes that cannot complete a closing take the same
        // steps as below without the closing tests.
        if (!state.slashPending) {
            if (kPlainBytes.plain[byte] && !mayClose(state, byte)) {
                if (isLetter(byte)) state.letterSeen = true;
                if (state.blankPending && state.length > 0) {
                    if (state.length + 2 > kMaxTextLength) return -1;
                    text[state.length++] = ' ';
                    state.blankPending = false;
                    ++state.insertedBlanks;
                }
                text[state.length++] = char(byte);
                storePlainRun(source, state, text);
                continue;
            }
            if ((byte == ' ' || byte == '\t') && state.length > 0) {
                state.blankPending = true;
                continue;
            }
        }
        const Step step = takeByte(source, state, text, endWord, byte);
        if (step == Step::Ended) return 1;
        if (step == Step::Failed) return -1;
    }
}

}  // namespace

int32_t readStatement(int32_t fileHandle, char* text, const char* endWord) {
    // About 4 KiB of read-ahead on the stack, given back on every path below.
    StatementSource source;
    openStatementSource(&source, fileHandle);
    const int32_t result = readFromSource(&source, text, endWord);
    closeStatementSource(&source);
    return result;
}
