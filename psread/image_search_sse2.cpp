// The image search's SSE2 path: the last words that cannot matter are cut without being taken out,
// their blanks found sixteen bytes at a time, or sixty-four for a table with few first bytes of names.
#include "psread/image_search_paths.h"

#if ZP_HAVE_SSE2_PATHS

#include "common/byte_text.h"
#include "psread/reading_limits.h"

namespace {

// Whether the word beginning with first (0 for the empty word) can be a call or a defined name; any
// other word is cut without being taken into the word buffer, which only a lookup or a comparison reads.
bool mayMatter(const DefinitionTable* table, uint8_t first) {
    return first == 'i' || first == 'c' || mayBeDefined(table, first);
}

// Whether the search must look at the last word, which begins at start: one that fits the word buffer
// and may matter.
bool mustExamine(const char* text, int32_t length, int32_t start, const DefinitionTable* table) {
    return uint32_t(length - start) < kWordBufferSize && mayMatter(table, uint8_t(text[start]));
}

// The search's cuts of last words that need no look, one word after another as the search makes them,
// with the blanks found sixteen bytes at a time from the end; returns the length left, whose last word
// must be examined or is the text's first word. The text is read in pieces of sixteen from the
// buffer's start, the pieces the statement reader stores it in, so that each read finds its bytes in
// one store; the byte behind each piece is kept from the piece read before. Bits beyond the text are
// masked off, and the blank at position 0 never separates.
ZP_SSE2_FUNCTION int32_t cutInPieces(char* text, int32_t length, const DefinitionTable* table) {
    const __m128i blank = _mm_set1_epi8(' ');
    // The first bytes that make a word worth a look, in one bitmap: the table's and those of the calls.
    uint32_t firstBytes[8];
    for (int32_t i = 0; i < 8; ++i) firstBytes[i] = table->firstBytes[i];
    firstBytes['i' >> 5] |= 1u << ('i' & 31);
    firstBytes['c' >> 5] |= 1u << ('c' & 31);
    const bool fewFirsts = table->firstByteCount <= kFewFirstBytes;
    const int32_t fewFirstCount = fewFirsts ? table->firstByteCount : 0;
    __m128i firsts[kFewFirstBytes];
    for (int32_t i = 0; i < fewFirstCount; ++i) firsts[i] = _mm_set1_epi8(char(table->fewFirstBytes[i]));
    const bool emptyWorthALook = (firstBytes[0] & 1u) != 0;
    if (length == 0) return 0;
    // The byte behind the top piece is the text's zero.
    uint32_t byteBehind = 0;
    for (int32_t chunkEnd = length;;) {
        int32_t base = (chunkEnd - 1) & ~15;
        // A piece would reach past the buffer's end: the sixteen bytes up to the cut so far instead.
        if (base + 16 > int32_t(kStatementBufferSize)) base = chunkEnd - 16;
        const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + base));
        uint32_t blanks = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(piece, blank)));
        blanks &= (1u << (chunkEnd - base)) - 1;
        if (base == 0) blanks &= ~1u;
        // The blanks whose word is worth a look. Each word runs to the next blank, the highest one to
        // the cut made so far.
        uint32_t worthALook = 0;
        if (fewFirsts) {
            // The byte behind each blank against every first byte at once. A blank or a zero there is an
            // empty word (the zero of the cut so far, or of a cut made in the sixteen bytes above). Only
            // the highest blank's word can be too long for the word buffer: the others end at a blank
            // in these sixteen bytes.
            const __m128i after =
                _mm_or_si128(_mm_srli_si128(piece, 1), _mm_slli_si128(_mm_cvtsi32_si128(int(byteBehind)), 15));
            __m128i hit =
                _mm_or_si128(_mm_cmpeq_epi8(after, _mm_set1_epi8('i')), _mm_cmpeq_epi8(after, _mm_set1_epi8('c')));
            for (int32_t i = 0; i < fewFirstCount; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(after, firsts[i]));
            if (emptyWorthALook) {
                hit = _mm_or_si128(hit, _mm_cmpeq_epi8(after, blank));
                hit = _mm_or_si128(hit, _mm_cmpeq_epi8(after, _mm_setzero_si128()));
            }
            worthALook = uint32_t(_mm_movemask_epi8(hit)) & blanks;
            if (worthALook != 0) {
                const int32_t top = 31 - __builtin_clz(worthALook);
                if ((blanks >> top) == 1 && uint32_t(length - (base + top + 1)) >= kWordBufferSize) {
                    worthALook &= ~(1u << top);
                }
            }
        } else {
            // The blanks are taken from the low end so that no test waits for another.
            for (uint32_t bits = blanks; bits != 0; bits &= bits - 1) {
                const int32_t start = base + __builtin_ctz(bits) + 1;
                const uint32_t higher = bits & (bits - 1);
                const int32_t end = higher != 0 ? base + __builtin_ctz(higher) : length;
                // An empty word between two blanks has the empty name's first byte, 0, as after its cut.
                const uint8_t first = end == start ? 0 : uint8_t(text[start]);
                if (uint32_t(end - start) < kWordBufferSize && (firstBytes[first >> 5] & (1u << (first & 31))) != 0) {
                    worthALook |= 1u << (start - 1 - base);
                }
            }
        }
        // The search cuts every word above the highest one worth a look, each with its blank.
        const uint32_t cut = worthALook != 0 ? blanks & ~((2u << (31 - __builtin_clz(worthALook))) - 1) : blanks;
        for (uint32_t bits = cut; bits != 0; bits &= bits - 1) text[base + __builtin_ctz(bits)] = '\0';
        if (cut != 0) length = base + __builtin_ctz(cut);
        if (worthALook != 0 || base == 0) return length;
        byteBehind = (cut & 1u) != 0 ? 0 : uint32_t(_mm_cvtsi128_si32(piece)) & 0xFFu;
        chunkEnd = base;
    }
}

// Texts this long or shorter are cut in blocks of sixty-four bytes: every block's four pieces lie
// inside the buffer.
constexpr int32_t kBlockCutText = int32_t(kStatementBufferSize) - 64;

// The same cuts for a table with few first bytes of names, sixty-four bytes at a time from the end:
// each block's blanks and the bytes that make a word worth a look gathered from its pieces into two
// masks, then every word above the highest one worth a look cut at once. A blank or a zero behind a
// blank is an empty word; the byte behind a block is the text's zero or the block above's first
// byte, after its cuts.
ZP_SSE2_FUNCTION int32_t cutInBlocks(char* text, int32_t length, const DefinitionTable* table) {
    const __m128i blank = _mm_set1_epi8(' ');
    const bool emptyWorthALook = mayBeDefined(table, 0);
    __m128i firsts[kFewFirstBytes];
    const int32_t firstCount = table->firstByteCount;
    for (int32_t i = 0; i < firstCount; ++i) firsts[i] = _mm_set1_epi8(char(table->fewFirstBytes[i]));
    if (length == 0) return 0;
    uint64_t worthALookBehindBlock = emptyWorthALook ? 1 : 0;
    for (int32_t blockEnd = length;;) {
        const int32_t base = (blockEnd - 1) & ~63;
        const int32_t size = blockEnd - base;
        uint64_t blanks = 0;
        uint64_t worthALookAt = 0;
        for (int32_t offset = 0; offset < size; offset += 16) {
            const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + base + offset));
            const __m128i blankBytes = _mm_cmpeq_epi8(piece, blank);
            __m128i hit =
                _mm_or_si128(_mm_cmpeq_epi8(piece, _mm_set1_epi8('i')), _mm_cmpeq_epi8(piece, _mm_set1_epi8('c')));
            for (int32_t i = 0; i < firstCount; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(piece, firsts[i]));
            if (emptyWorthALook) {
                hit = _mm_or_si128(hit, _mm_or_si128(blankBytes, _mm_cmpeq_epi8(piece, _mm_setzero_si128())));
            }
            blanks |= uint64_t(uint32_t(_mm_movemask_epi8(blankBytes))) << offset;
            worthALookAt |= uint64_t(uint32_t(_mm_movemask_epi8(hit))) << offset;
        }
        // Bits beyond the block are masked off, and the blank at position 0 never separates.
        const uint64_t inBlock = size == 64 ? ~uint64_t(0) : (uint64_t(1) << size) - 1;
        blanks &= inBlock;
        if (base == 0) blanks &= ~uint64_t(1);
        const uint64_t behindBlank = ((worthALookAt >> 1) & (inBlock >> 1)) | (worthALookBehindBlock << (size - 1));
        uint64_t worthALook = blanks & behindBlank;
        if (worthALook != 0) {
            // Only the highest blank's word can be too long for the word buffer: it runs to the cut so far.
            const int32_t top = 63 - __builtin_clzll(worthALook);
            if ((blanks >> top) == 1 && uint32_t(length - (base + top + 1)) >= kWordBufferSize) {
                worthALook &= ~(uint64_t(1) << top);
            }
        }
        // The search cuts every word above the highest one worth a look, each with its blank.
        const uint64_t cut =
            worthALook != 0 ? blanks & ~((uint64_t(2) << (63 - __builtin_clzll(worthALook))) - 1) : blanks;
        for (uint64_t bits = cut; bits != 0; bits &= bits - 1) text[base + __builtin_ctzll(bits)] = '\0';
        if (cut != 0) length = base + int32_t(__builtin_ctzll(cut));
        if (worthALook != 0 || base == 0) return length;
        worthALookBehindBlock = (cut & 1) != 0 ? (emptyWorthALook ? 1 : 0) : (worthALookAt & 1);
        blockEnd = base;
    }
}

// The word in hand once a text is used up, as taking out every last word in turn leaves it: the
// lowest word that fits the word buffer. The cut text's words stand apart by zeros up to its former
// length; the first word ends at the first zero, a blank at position 0 belonging to it. None fits:
// the word in hand stays.
void takeLowestWordThatFits(const char* text, int32_t uncut, char* word) {
    if (uncut == 0) return;
    for (int32_t start = 0;;) {
        int32_t end = start;
        while (end < uncut && text[end] != '\0') ++end;
        if (uint32_t(end - start) < kWordBufferSize) {
            for (int32_t i = start; i < end; ++i) word[i - start] = text[i];
            word[end - start] = '\0';
            return;
        }
        if (end == uncut) return;
        start = end + 1;
    }
}

}  // namespace

ZP_SSE2_FUNCTION ImageSearch searchCuttingSse2(char* text, int32_t length, const DefinitionTable* table,
                                               ImageCall* call, char* word) {
    // The length of the text as it stood before its first cut, the statement's or a body's.
    int32_t uncut = length;
    int32_t bodiesEntered = 0;
    // The text's length is kept across the cuts, so that each word costs only its own bytes.
    for (;;) {
        // As pickWord takes the last word: an empty text leaves the word in hand as it was (and that
        // word is examined again), and a word too long for the word buffer is not taken.
        const bool inBlocks = length <= kBlockCutText && table->firstByteCount <= kFewFirstBytes;
        length = inBlocks ? cutInBlocks(text, length, table) : cutInPieces(text, length, table);
        const int32_t start = lastWordStart(text, length);
        if (length == 0 || mustExamine(text, length, start, table)) {
            if (length > 0) copyText(word, text + start);
            const WordVerdict verdict = examineWordInHand(text, length, table, call, word, nullptr, &bodiesEntered);
            if (verdict == WordVerdict::Found) return ImageSearch::Found;
            if (verdict == WordVerdict::Failed) return ImageSearch::Failed;
            if (verdict == WordVerdict::EnteredBody) {
                length = textLength(text);
                uncut = length;
                continue;
            }
        }
        // Cutting the last word and the blank in front of it; a single word is the end of the text.
        if (start == 0) {
            takeLowestWordThatFits(text, uncut, word);
            return ImageSearch::UsedUp;
        }
        text[start - 1] = '\0';
        length = start - 1;
    }
}

#endif
