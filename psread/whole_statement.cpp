// The two commonest statements taken whole: the bytes are classified sixteen at a time, the statement's
// end found from the masks, and the text stored as the bytes stand, which is what the byte rules store
// for bytes without a rule of their own and single blanks between them.
#include "psread/whole_statement.h"

#include "common/vector_paths.h"

namespace {

// Longer statements are left to the byte rules: far below the statement limit no limit test can fail
// here, and a long line costs the rules little for each byte.
constexpr uint32_t kLongestWholeStatement = 4096;

#if ZP_HAVE_SSE2_PATHS
ZP_SSE2_FUNCTION __m128i bytesEqualTo(__m128i block, char byte) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(byte)); }

// The bytes with a rule of their own besides the blanks: they end either shape.
ZP_SSE2_FUNCTION __m128i ruledBytes(__m128i block) {
    __m128i ruled = _mm_or_si128(bytesEqualTo(block, '/'), bytesEqualTo(block, '{'));
    ruled = _mm_or_si128(ruled, bytesEqualTo(block, '}'));
    ruled = _mm_or_si128(ruled, bytesEqualTo(block, '\r'));
    return _mm_or_si128(ruled, bytesEqualTo(block, '\n'));
}

ZP_SSE2_FUNCTION uint32_t bitsOf(__m128i mask) { return uint32_t(_mm_movemask_epi8(mask)); }

// Whether storing the byte at position at (the text then being the bytes up to it) closes the
// definition its slash opened: the text ends in "def" or in the end word, which must be shorter.
bool closesAt(const uint8_t* bytes, uint32_t at, const char* endWord, int32_t endWordLength) {
    if (at >= 2 && bytes[at] == 'f' && bytes[at - 1] == 'e' && bytes[at - 2] == 'd') return true;
    if (endWordLength <= 0 || uint32_t(endWordLength) >= at + 1) return false;
    const uint8_t* tail = bytes + at + 1 - uint32_t(endWordLength);
    for (int32_t i = 0; i < endWordLength; ++i) {
        if (tail[i] != uint8_t(endWord[i])) return false;
    }
    return true;
}

// The text is the first length bytes and a zero; the buffer's bytes behind the zero stay as they were,
// as the byte rules leave them. The text is stored in pieces of sixteen from the buffer's start, the
// last one blended with what it held, so that the image search, which reads it in the same pieces,
// finds each piece in one store. The span holds sixteen bytes from the start of every piece that has
// a byte of the text, and the buffer does as the statement is far shorter than it.
ZP_SSE2_FUNCTION void storeAsTheyStand(char* text, const uint8_t* bytes, uint32_t length) {
    uint32_t at = 0;
    for (; at + 16 <= length; at += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text + at),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)));
    }
    if (at == length) {
        text[at] = '\0';
        return;
    }
    const __m128i positions = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i rest = _mm_set1_epi8(char(length - at));
    const __m128i keep = _mm_cmplt_epi8(positions, rest);
    const __m128i zero = _mm_cmpeq_epi8(positions, rest);
    const __m128i former = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    const __m128i front = _mm_and_si128(keep, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + at),
                     _mm_or_si128(front, _mm_andnot_si128(_mm_or_si128(keep, zero), former)));
}

// Whether a blank in front of byte is not stored as it stands: a blank, a tab or a byte with a rule of
// its own behind it.
bool endsABlank(uint8_t byte) {
    return byte == ' ' || byte == '\t' || byte == '/' || byte == '{' || byte == '}' || byte == '\r' || byte == '\n';
}

// Each block of sixteen is classified once; a blank's successor is known from the same masks one bit
// further on, and for the block's last byte from the byte behind it, so a block is taken only with
// that byte in the span.
ZP_SSE2_FUNCTION bool takeSixteenAtATime(char* text, const uint8_t* bytes, uint32_t count, const char* endWord,
                                         int32_t endWordLength, WholeStatement* taken) {
    if (count < 17) return false;
    const bool definition = bytes[0] == '/';
    // A slash before a digit opens no definition, and the statement goes by other rules.
    if (definition && bytes[1] >= '0' && bytes[1] <= '9') return false;
    const char last = endWordLength > 0 ? endWord[endWordLength - 1] : 'f';
    // The first byte is stored as it stands, blank or tab, and so is the byte behind a definition's
    // slash, stored with it; the closing tests run on the latter too.
    const uint32_t storedAsTheyStand = definition ? 3u : 1u;
    bool letterSeen = false;
    for (uint32_t at = 0; at + 17 <= count && at < kLongestWholeStatement; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const uint32_t ruled = bitsOf(ruledBytes(block));
        uint32_t blankBits = bitsOf(bytesEqualTo(block, ' '));
        const uint32_t tabBits = bitsOf(bytesEqualTo(block, '\t'));
        // A tab becomes a blank and a run of blanks one blank, and a blank before a line end is dropped:
        // the text would no longer be the bytes as they stand.
        const uint32_t blankEnds = ((ruled | blankBits | tabBits) >> 1) | (endsABlank(bytes[at + 16]) ? 0x8000u : 0u);
        uint32_t irregular = ruled | tabBits | (blankBits & blankEnds);
        if (at == 0) {
            irregular = (irregular & ~storedAsTheyStand) | (ruled & storedAsTheyStand & ~(definition ? 1u : 0u));
            blankBits &= ~storedAsTheyStand;
        }
        const uint32_t regular = irregular == 0 ? 0xFFFFu : (1u << __builtin_ctz(irregular)) - 1;
        if (definition) {
            uint32_t candidates = bitsOf(_mm_or_si128(bytesEqualTo(block, 'f'), bytesEqualTo(block, last)));
            candidates &= regular & ~blankBits & ~(at == 0 ? 1u : 0u);
            for (; candidates != 0; candidates &= candidates - 1) {
                const uint32_t end = at + uint32_t(__builtin_ctz(candidates));
                if (!closesAt(bytes, end, endWord, endWordLength)) continue;
                // The look-ahead: a control byte or one above 0x7F would keep the statement going.
                if (int8_t(bytes[end + 1]) < 0x20) return false;
                storeAsTheyStand(text, bytes, end + 1);
                *taken = {end + 1, int32_t(end + 1)};
                return true;
            }
            if (irregular != 0) return false;
            continue;
        }
        if (!letterSeen) {
            const __m128i folded = _mm_or_si128(block, _mm_set1_epi8(0x20));
            const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                                                  _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1)));
            letterSeen = (bitsOf(letters) & regular) != 0;
        }
        if (irregular == 0) continue;
        // A line end ends the statement once it holds a letter; a carriage return only with its line feed.
        const uint32_t end = at + uint32_t(__builtin_ctz(irregular));
        if (end == 0 || !letterSeen) return false;
        uint32_t used = 0;
        if (bytes[end] == '\n') {
            used = end + 1;
        } else if (bytes[end] == '\r' && bytes[end + 1] == '\n') {
            used = end + 2;
        } else {
            return false;
        }
        storeAsTheyStand(text, bytes, end);
        *taken = {used, int32_t(end)};
        return true;
    }
    return false;
}
#endif

}  // namespace

bool takeWholeStatement(char* text, const uint8_t* bytes, uint32_t count, const char* endWord,
                        int32_t endWordLength, WholeStatement* taken) {
#if ZP_HAVE_SSE2_PATHS
    return takeSixteenAtATime(text, bytes, count, endWord, endWordLength, taken);
#else
    (void)text;
    (void)bytes;
    (void)count;
    (void)endWord;
    (void)endWordLength;
    (void)taken;
    return false;
#endif
}
