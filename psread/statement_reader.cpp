// The statement reader: byte rules, the two ways a definition closes, and the look-ahead that decides
// where a closed definition ends. Bytes come from a source that reads ahead in blocks; the position
// is given back before every return.
#include "psread/statement_reader.h"

#include "common/byte_text.h"
#include "common/vector_paths.h"
#include "psread/reading_limits.h"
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

// What the plain-run loop needs to know of a byte: plain bytes (no rule of their own, stored as they
// stand), the letters among them, and the two blanks.
enum : uint8_t { kPlainByte = 1, kLetterByte = 2, kBlankByte = 4 };

struct ByteClasses {
    uint8_t of[256];
};

constexpr ByteClasses makeByteClasses() {
    ByteClasses table{};
    for (int byte = 0; byte < 256; ++byte) {
        const bool plain = byte != '/' && byte != '{' && byte != '}' && byte != '\r' && byte != '\n' &&
                           byte != ' ' && byte != '\t';
        const bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
        table.of[byte] = uint8_t((plain ? kPlainByte : 0) | (letter ? kLetterByte : 0) |
                                 (byte == ' ' || byte == '\t' ? kBlankByte : 0));
    }
    return table;
}

constexpr ByteClasses kByteClasses = makeByteClasses();

bool isPlain(uint8_t byte) { return (kByteClasses.of[byte] & kPlainByte) != 0; }

// Only a stored 'f' or the end word's last byte can complete a closing, and only while a definition is
// open; every other stored byte skips the closing tests.
bool mayClose(const ReaderState& state, uint8_t byte) {
    return state.openDefinitions > 0 && (byte == 'f' || byte == state.endWordLast);
}

uint32_t countBits(uint32_t bits) {
    uint32_t count = 0;
    for (; bits != 0; bits &= bits - 1) ++count;
    return count;
}

#if ZP_HAVE_SSE2_PATHS
// The run's rules on sixteen bytes at once: takes the longest front part in which every byte is plain
// and cannot complete a closing, or is a single blank between two such bytes, and stores it at text,
// tabs as blanks, leaving the text bytes behind it as they were. The caller makes sure sixteen bytes
// can be read from bytes and written at text. Returns how many bytes were taken.
ZP_SSE2_FUNCTION uint32_t takeSixteen(const uint8_t* bytes, char* text, bool closing, uint8_t last,
                                      int32_t* insertedBlanks, uint8_t* seen) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i tabs = _mm_cmpeq_epi8(block, _mm_set1_epi8('\t'));
    const __m128i blanks = _mm_or_si128(tabs, _mm_cmpeq_epi8(block, _mm_set1_epi8(' ')));
    __m128i ruled = _mm_or_si128(blanks, _mm_cmpeq_epi8(block, _mm_set1_epi8('/')));
    ruled = _mm_or_si128(ruled, _mm_cmpeq_epi8(block, _mm_set1_epi8('{')));
    ruled = _mm_or_si128(ruled, _mm_cmpeq_epi8(block, _mm_set1_epi8('}')));
    ruled = _mm_or_si128(ruled, _mm_cmpeq_epi8(block, _mm_set1_epi8('\r')));
    ruled = _mm_or_si128(ruled, _mm_cmpeq_epi8(block, _mm_set1_epi8('\n')));
    if (closing) {
        ruled = _mm_or_si128(ruled, _mm_cmpeq_epi8(block, _mm_set1_epi8('f')));
        ruled = _mm_or_si128(ruled, _mm_cmpeq_epi8(block, _mm_set1_epi8(char(last))));
    }
    const uint32_t plain = ~uint32_t(_mm_movemask_epi8(ruled)) & 0xFFFFu;
    const uint32_t blankBits = uint32_t(_mm_movemask_epi8(blanks));
    // A blank counts only with a plain byte on both sides inside these sixteen.
    const uint32_t takeable = plain | (blankBits & (plain << 1) & (plain >> 1));
    const uint32_t taken = uint32_t(__builtin_ctz(~takeable));
    if (taken == 0) return 0;
    const uint32_t takenBits = taken == 16 ? 0xFFFFu : (1u << taken) - 1;
    // Once a letter was seen, further letters change nothing.
    if ((*seen & kLetterByte) == 0) {
        const __m128i folded = _mm_or_si128(block, _mm_set1_epi8(0x20));
        const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                                              _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1)));
        if ((uint32_t(_mm_movemask_epi8(letters)) & takenBits) != 0) *seen |= kLetterByte;
    }
    *insertedBlanks += int32_t(countBits(blankBits & takenBits));
    const __m128i stored = _mm_xor_si128(block, _mm_and_si128(tabs, _mm_set1_epi8('\t' ^ ' ')));
    if (taken == 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text), stored);
        return taken;
    }
    const __m128i keep = _mm_cmplt_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                        _mm_set1_epi8(char(taken)));
    const __m128i former = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text),
                     _mm_or_si128(_mm_and_si128(keep, stored), _mm_andnot_si128(keep, former)));
    return taken;
}
#endif

// The plain bytes right behind in the block, stored in one pass with the length held in a register,
// and single blanks between them, which the general steps would store as one inserted blank in front
// of the next plain byte; the general steps take over at any other byte, at the end of the block and
// near the length limit. Only the last terminating zero is written: the others would be overwritten
// by the run.
void storePlainRun(StatementSource* source, ReaderState& state, char* text) {
    int32_t length = state.length;
    uint32_t next = source->next;
    const uint32_t filled = source->filled;
    const uint8_t* block = source->block;
    // No byte of the run opens or closes a definition, so whether one is open holds throughout.
    const bool closing = state.openDefinitions > 0;
    const uint8_t last = state.endWordLast;
    uint8_t seen = state.letterSeen ? kLetterByte : 0;
    int32_t insertedBlanks = state.insertedBlanks;
#if ZP_HAVE_SSE2_PATHS
    const bool sixteenAtOnce = sse2Runs();
#endif
    for (;;) {
#if ZP_HAVE_SSE2_PATHS
        // Sixteen bytes away from the block's end and the length limit, no limit test can fail.
        if (sixteenAtOnce && filled - next >= 16 && length + 16 < kMaxTextLength - 2) {
            const uint32_t taken = takeSixteen(block + next, text + length, closing, last, &insertedBlanks, &seen);
            next += taken;
            length += int32_t(taken);
            if (taken == 16) continue;
        }
#endif
        if (next >= filled || length >= kMaxTextLength) break;
        const uint8_t byte = block[next];
        const uint8_t kind = kByteClasses.of[byte];
        if ((kind & kPlainByte) != 0) {
            if (closing && (byte == 'f' || byte == last)) break;
            seen |= kind;
            text[length++] = char(byte);
            ++next;
            continue;
        }
        // A blank with a plain byte behind it, and room for both: the inserted blank and that byte.
        if ((kind & kBlankByte) == 0 || next + 1 >= filled || length + 2 > kMaxTextLength) break;
        const uint8_t after = block[next + 1];
        const uint8_t afterKind = kByteClasses.of[after];
        if ((afterKind & kPlainByte) == 0 || (closing && (after == 'f' || after == last))) break;
        seen |= afterKind;
        text[length++] = ' ';
        text[length++] = char(after);
        ++insertedBlanks;
        next += 2;
    }
    text[length] = '\0';
    state.length = length;
    state.insertedBlanks = insertedBlanks;
    if ((seen & kLetterByte) != 0) state.letterSeen = true;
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
            if (isPlain(byte) && !mayClose(state, byte)) {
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
