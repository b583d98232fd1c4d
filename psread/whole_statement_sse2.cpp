// The statement reader's whole-statement step on the SSE2 path: the two commonest statements taken
// whole, the bytes classified sixteen at a time, the statement's end found from the masks, and the text
// stored as the bytes stand, which is what the byte rules store for bytes without a rule of their own
// and single blanks between them.
#include "psread/statement_paths.h"

#if ZP_HAVE_SSE2_PATHS

#include "common/byte_text.h"
#include "psread/image_search_paths.h"
#include "psread/reading_limits.h"

namespace {

ZP_SSE2_FUNCTION __m128i bytesEqualTo(__m128i block, char byte) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(byte)); }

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
// With cutBlanks every blank after the first byte is stored as a zero.
ZP_SSE2_FUNCTION __m128i storedPiece(const uint8_t* bytes, uint32_t at, bool cutBlanks) {
    const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    if (!cutBlanks) return piece;
    __m128i blanks = _mm_cmpeq_epi8(piece, _mm_set1_epi8(' '));
    if (at == 0)
        blanks = _mm_and_si128(blanks, _mm_setr_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    return _mm_andnot_si128(blanks, piece);
}

ZP_SSE2_FUNCTION void storeAsTheyStand(char* text, const uint8_t* bytes, uint32_t length, bool cutBlanks = false) {
    uint32_t at = 0;
    for (; at + 16 <= length; at += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text + at), storedPiece(bytes, at, cutBlanks));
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
    const __m128i front = _mm_and_si128(keep, storedPiece(bytes, at, cutBlanks));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + at),
                     _mm_or_si128(front, _mm_andnot_si128(_mm_or_si128(keep, zero), former)));
}

// The bytes that end a shape wherever they stand, and those that end it behind a blank: control bytes
// up to the carriage return (tab and line ends among them; the other ones are rare and left to the
// byte rules), slashes and braces, and after a blank also a blank.
struct ShapeEnds {
    bool always[256];
    bool afterBlank[256];
};

constexpr ShapeEnds makeShapeEnds() {
    ShapeEnds ends{};
    for (int byte = 0; byte < 256; ++byte) {
        ends.always[byte] = byte <= '\r' || byte == '/' || byte == '{' || byte == '}';
        ends.afterBlank[byte] = ends.always[byte] || byte == ' ';
    }
    return ends;
}

constexpr ShapeEnds kShapeEnds = makeShapeEnds();

// The classes of sixteen bytes, as bits: those that end a shape wherever they stand, and the blanks.
struct BlockBits {
    uint32_t ends;
    uint32_t blanks;
};

ZP_SSE2_FUNCTION BlockBits classify(__m128i block) {
    const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8('\r')), block);
    __m128i ends = _mm_or_si128(controls, bytesEqualTo(block, '/'));
    ends = _mm_or_si128(ends, _mm_or_si128(bytesEqualTo(block, '{'), bytesEqualTo(block, '}')));
    return {bitsOf(ends), bitsOf(bytesEqualTo(block, ' '))};
}

// The bytes of the block that break a shape: those that end it, and a blank that a byte ending a shape
// or another blank follows, as the rules would drop or join it. next is the byte behind the block.
uint32_t irregularBits(BlockBits bits, uint8_t next) {
    const uint32_t blankEnds = ((bits.ends | bits.blanks) >> 1) | (kShapeEnds.afterBlank[next] ? 0x8000u : 0u);
    return bits.ends | (bits.blanks & blankEnds);
}

uint32_t bitsBelowFirst(uint32_t bits) { return bits == 0 ? 0xFFFFu : (1u << __builtin_ctz(bits)) - 1; }

// A line of plain bytes and single blanks, ending in a line feed or a carriage return and line feed,
// with a letter in it. Its first byte is stored as it stands, a blank or a tab too. The search's
// shortcut (image_search_paths.h) looks at every piece of the line; built twice, so that lines the
// search must see pay nothing for it: mayCut is whether the shortcut may apply to the line at all.
template <bool mayCut>
ZP_SSE2_FUNCTION bool takeLine(char* text, const uint8_t* bytes, uint32_t count, const DefinitionTable* table,
                               WholeStatement* taken) {
    if (kShapeEnds.always[bytes[0]] && bytes[0] != '\t') return false;
    bool letterSeen = false;
    bool searchable = mayCut;
    __m128i firsts[kFewFirstBytes];
    const int32_t firstCount = searchable ? loadFirstBytePieces(table, firsts) : 0;
    uint32_t wordStartCarry = 1;
    uint32_t firstBlank = 0;
    for (uint32_t at = 0; at + 17 <= count && at < kLongestWholeStatement; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const BlockBits bits = classify(block);
        uint32_t irregular = irregularBits(bits, bytes[at + 16]);
        if (at == 0) irregular &= ~1u;
        if (searchable) {
            const uint32_t inLine = bitsBelowFirst(irregular);
            const uint32_t blanks = bits.blanks & inLine & (at == 0 ? ~1u : ~0u);
            const uint32_t starts = ((blanks << 1) | wordStartCarry) & inLine & 0xFFFFu;
            wordStartCarry = blanks >> 15;
            if ((bytesWorthALook(block, firsts, firstCount) & starts) != 0) searchable = false;
            if (firstBlank == 0 && blanks != 0) firstBlank = at + uint32_t(__builtin_ctz(blanks));
        }
        if (!letterSeen) {
            const __m128i folded = _mm_or_si128(block, _mm_set1_epi8(0x20));
            const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                                                  _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1)));
            letterSeen = (bitsOf(letters) & bitsBelowFirst(irregular)) != 0;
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
        // The search leaves its first word in hand, which must fit the word buffer to be taken.
        const uint32_t firstWord = firstBlank != 0 ? firstBlank : end;
        if (firstWord >= kWordBufferSize) searchable = false;
        storeAsTheyStand(text, bytes, end, searchable);
        *taken = {used, int32_t(searchable ? firstWord : end), searchable};
        return true;
    }
    return false;
}

// A definition «/name ... def» of plain bytes and single blanks, followed by a printable byte. The
// byte behind the slash is stored with it as it stands, a blank or a tab too, and the closing tests
// run on it; a slash before a digit opens no definition, and the statement goes by other rules.
ZP_SSE2_FUNCTION bool takeDefinition(char* text, const uint8_t* bytes, uint32_t count, const char* endWord,
                                     int32_t endWordLength, WholeStatement* taken) {
    if ((kShapeEnds.always[bytes[1]] && bytes[1] != '\t') || isAsciiDigit(bytes[1])) return false;
    const char last = endWordLength > 0 ? endWord[endWordLength - 1] : 'f';
    for (uint32_t at = 0; at + 17 <= count && at < kLongestWholeStatement; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        BlockBits bits = classify(block);
        uint32_t irregular = irregularBits(bits, bytes[at + 16]);
        if (at == 0) {
            irregular &= ~3u;
            bits.blanks &= ~3u;
        }
        uint32_t candidates = bitsOf(_mm_or_si128(bytesEqualTo(block, 'f'), bytesEqualTo(block, last)));
        candidates &= bitsBelowFirst(irregular) & ~bits.blanks & ~(at == 0 ? 1u : 0u);
        for (; candidates != 0; candidates &= candidates - 1) {
            const uint32_t end = at + uint32_t(__builtin_ctz(candidates));
            if (!closesAt(bytes, end, endWord, endWordLength)) continue;
            // The look-ahead: a control byte or one above 0x7F would keep the statement going.
            if (int8_t(bytes[end + 1]) < 0x20) return false;
            storeAsTheyStand(text, bytes, end + 1);
            *taken = {end + 1, int32_t(end + 1), false};
            return true;
        }
        if (irregular != 0) return false;
    }
    return false;
}

}  // namespace

ZP_SSE2_FUNCTION bool takeWholeStatementSse2(char* text, const uint8_t* bytes, uint32_t count, const char* endWord,
                                             int32_t endWordLength, const DefinitionTable* table,
                                             WholeStatement* taken) {
    if (count < 17) return false;
    if (bytes[0] == '/') return takeDefinition(text, bytes, count, endWord, endWordLength, taken);
    return lineShortcutMayApply(table, bytes[0]) ? takeLine<true>(text, bytes, count, table, taken)
                                                 : takeLine<false>(text, bytes, count, table, taken);
}

#endif
