// The steps both wide hex paths share, in 128-bit registers (files built with SSE2 or wider): sixteen
// digits to eight row bytes, the step taken when sixteen bytes are not all clean digits, and a long
// row decoded in spans.
#pragma once

#include <cstdint>
#include <emmintrin.h>

#include "psread/hex_decoder_paths.h"
#include "psread/reading_limits.h"

// Bit i of the result is set when byte i is a clean digit (0-9, A-F, a-f); *values gets the digits'
// values, meaningful in those lanes only.
static inline uint32_t cleanDigitMask(__m128i text, __m128i* values) {
    const __m128i fromZero = _mm_sub_epi8(text, _mm_set1_epi8('0'));
    const __m128i isNumber = _mm_cmpeq_epi8(_mm_subs_epu8(fromZero, _mm_set1_epi8(9)), _mm_setzero_si128());
    // Setting bit 5 folds A-F onto a-f and moves no other byte into that range.
    const __m128i fromA = _mm_sub_epi8(_mm_or_si128(text, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_subs_epu8(fromA, _mm_set1_epi8(5)), _mm_setzero_si128());
    // The low four bits give 0-9 for numbers and 1-6 for letters, which need 9 more.
    *values = _mm_add_epi8(_mm_and_si128(text, _mm_set1_epi8(0x0F)), _mm_and_si128(isLetter, _mm_set1_epi8(9)));
    return uint32_t(_mm_movemask_epi8(_mm_or_si128(isNumber, isLetter)));
}

// The eight row bytes of sixteen digit values in the low half: (first << 4) | second per pair.
static inline __m128i packDigitPairs(__m128i values) {
    const __m128i high = _mm_and_si128(_mm_slli_epi16(values, 4), _mm_set1_epi16(0x00F0));
    const __m128i pairs = _mm_or_si128(high, _mm_srli_epi16(values, 8));
    return _mm_packus_epi16(pairs, pairs);
}

// Where a wide path stands: bytes used, and digits counted from the start of the span of the row it
// decodes into (see decodeInSpans).
struct DecodePosition {
    uint32_t used;
    uint32_t digits;
};

// The scalar rules over count bytes from at->used, in the span.
static inline uint32_t decodeScalarInSpan(const uint8_t* bytes, uint32_t count, uint8_t* row, uint32_t digitTarget,
                                          DecodePosition* at) {
    uint64_t digits = at->digits;
    const uint32_t used = decodeHexDigitsScalar(bytes + at->used, count, row, &digits, digitTarget);
    at->digits = uint32_t(digits);
    return used;
}

// The first frontBytes lanes of packed over old: the row bytes after the clean pairs stay as they were.
static inline __m128i frontBytesOver(__m128i packed, __m128i old, uint32_t frontBytes) {
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i keep = _mm_cmpgt_epi8(_mm_set1_epi8(char(frontBytes)), lanes);
    return _mm_or_si128(_mm_and_si128(keep, packed), _mm_andnot_si128(keep, old));
}

// The rest of a step whose bytes were not all clean, once the pairDigits clean digits in front are in:
// a line end right behind whole pairs is only skipped; anything else takes the scalar rules up to and
// including the first byte that is not a clean digit; then the skipped bytes that follow it (a line
// end) while the row wants digits.
static inline void finishMixedStep(const uint8_t* bytes, uint32_t count, uint8_t* row, uint32_t digitTarget,
                                   uint32_t firstOther, uint32_t pairDigits, DecodePosition* at) {
    at->used += pairDigits;
    at->digits += pairDigits;
    if (firstOther != pairDigits || !isSkippedByte(bytes[at->used])) {
        at->used += decodeScalarInSpan(bytes, firstOther - pairDigits + 1, row, digitTarget, at);
    }
    while (at->used < count && at->digits < digitTarget && isSkippedByte(bytes[at->used])) ++at->used;
}

// Sixteen bytes at *at with sixteen digits of room in the row and a pair boundary behind. All clean:
// eight row bytes at once. Otherwise the clean pairs in front go in at once, with the row bytes after
// them left as they are, and the scalar rules take the next byte up to the first one that is not a
// clean digit, then the skipped bytes that follow it (a line end), as long as the row wants digits.
static inline void decodeCleanPairsStep(const uint8_t* bytes, uint32_t count, uint8_t* row, uint32_t digitTarget,
                                        DecodePosition* at) {
    __m128i values;
    const uint32_t clean = cleanDigitMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at->used)), &values);
    uint8_t* rowBytes = row + (at->digits >> 1);
    const __m128i packed = packDigitPairs(values);
    if (clean == 0xFFFF) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rowBytes), packed);
        at->used += 16;
        at->digits += 16;
        return;
    }
    const uint32_t firstOther = uint32_t(__builtin_ctz(~clean));
    const uint32_t pairDigits = firstOther & ~1u;
    if (pairDigits > 0) {
        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rowBytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rowBytes), frontBytesOver(packed, old, pairDigits / 2));
    }
    finishMixedStep(bytes, count, row, digitTarget, firstOther, pairDigits, at);
}

// What a wide step cannot take: a pair split by a break takes its second digit by the scalar rules,
// and the last few bytes of a stretch or digits of a row go by the scalar rules as a whole.
static inline bool needsScalarStep(uint32_t count, uint32_t digitTarget, const DecodePosition& at) {
    return (at.digits & 1) != 0 || count - at.used < 16 || digitTarget - at.digits < 16;
}

static inline void decodeScalarStep(const uint8_t* bytes, uint32_t count, uint8_t* row, uint32_t digitTarget,
                                    DecodePosition* at) {
    const uint32_t stretch = (at->digits & 1) != 0 ? 1 : count - at->used;
    at->used += decodeScalarInSpan(bytes, stretch, row, digitTarget, at);
}

// Speed: the wide paths count digits in 32 bits, which a 32-bit build keeps in single registers. Each
// round decodes into a span of the row that starts at the pair boundary at or before the digit count
// and holds at most kSpanDigits digits; a row longer than that takes several rounds. A span's end
// is no boundary of the byte rules, since every path decodes alike however the text is split.

// decodeSpan(bytes, count, span, spanTarget, &at) decodes as far as it can in one span of at most
// spanDigits digits (kSpanDigits; tests take small ones).
template <typename DecodeSpan>
static inline uint32_t decodeInSpans(const uint8_t* bytes, uint32_t count, uint8_t* row, uint64_t* digitCount,
                                     uint64_t digitTarget, DecodeSpan decodeSpan, uint32_t spanDigits) {
    uint32_t used = 0;
    while (used < count && *digitCount < digitTarget) {
        const uint64_t start = *digitCount & ~uint64_t(1);
        const uint64_t room = digitTarget - start;
        DecodePosition at = {0, uint32_t(*digitCount - start)};
        decodeSpan(bytes + used, count - used, row + (start >> 1), room < spanDigits ? uint32_t(room) : spanDigits,
                   &at);
        used += at.used;
        *digitCount = start + at.digits;
    }
    return used;
}
