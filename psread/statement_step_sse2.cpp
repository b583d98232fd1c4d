// The statement rules' SSE2 path: runs of plain bytes and single blanks stored sixteen at a time, with
// the byte rules' results.
#include "psread/statement_paths.h"

#if ZP_HAVE_SSE2_PATHS

#include "common/byte_text.h"
#include "psread/reading_limits.h"

namespace {

uint32_t countBits(uint32_t bits) {
    uint32_t count = 0;
    for (; bits != 0; bits &= bits - 1) ++count;
    return count;
}

// The run's rules on sixteen bytes at once: takes the longest front part in which every byte is plain
// and cannot complete a closing, or is a single blank between two such bytes, and stores it at text,
// tabs as blanks, leaving the text bytes behind it as they were. The caller makes sure sixteen bytes
// can be read from bytes and written at text. Returns how many bytes were taken.
ZP_SSE2_FUNCTION uint32_t storePlainPiece(const uint8_t* bytes, char* text, bool closing, uint8_t last,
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
    const __m128i keep =
        _mm_cmplt_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), _mm_set1_epi8(char(taken)));
    const __m128i former = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text),
                     _mm_or_si128(_mm_and_si128(keep, stored), _mm_andnot_si128(keep, former)));
    return taken;
}

// The plain bytes from *at on, stored in one pass with the length held in a register, and single
// blanks between them, which the byte rules would store as one inserted blank in front of the next
// plain byte; the byte rules take over at any other byte, at the end of the span and near the length
// limit. Only the last terminating zero is written: the others would be overwritten by the run.
ZP_SSE2_FUNCTION void storePlainRun(StatementState& state, char* text, const uint8_t* bytes, uint32_t count,
                                    uint32_t* at) {
    int32_t length = state.length;
    uint32_t next = *at;
    // No byte of the run opens or closes a definition, so whether one is open holds throughout.
    const bool closing = state.openDefinitions > 0;
    const uint8_t last = state.endWordLast;
    uint8_t seen = state.letterSeen ? kLetterByte : 0;
    int32_t insertedBlanks = state.insertedBlanks;
    for (;;) {
        // Sixteen bytes away from the span's end and the length limit, no limit test can fail.
        if (count - next >= 16 && length + 16 < kMaxTextLength - 2) {
            const uint32_t taken = storePlainPiece(bytes + next, text + length, closing, last, &insertedBlanks, &seen);
            next += taken;
            length += int32_t(taken);
            if (taken == 16) continue;
        }
        if (next >= count || length >= kMaxTextLength) break;
        const uint8_t byte = bytes[next];
        const uint8_t kind = kByteClasses.of[byte];
        if ((kind & kPlainByte) != 0) {
            if (closing && (byte == 'f' || byte == last)) break;
            seen |= kind;
            text[length++] = char(byte);
            ++next;
            continue;
        }
        // A blank with a plain byte behind it, and room for both: the inserted blank and that byte.
        if ((kind & kBlankByte) == 0 || next + 1 >= count || length + 2 > kMaxTextLength) break;
        const uint8_t after = bytes[next + 1];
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
    *at = next;
}

}  // namespace

ZP_SSE2_FUNCTION bool takePlainRunSse2(StatementState* statePointer, char* text, uint8_t byte, const uint8_t* bytes,
                                       uint32_t count, uint32_t* at) {
    StatementState& state = *statePointer;
    // The blank in front and the byte must both fit; otherwise the byte rules fail the statement.
    if (state.blankPending && state.length > 0) {
        if (state.length + 2 > kMaxTextLength) return false;
        text[state.length++] = ' ';
        state.blankPending = false;
        ++state.insertedBlanks;
    }
    if (isAsciiLetter(byte)) state.letterSeen = true;
    text[state.length++] = char(byte);
    storePlainRun(state, text, bytes, count, at);
    return true;
}

#endif
