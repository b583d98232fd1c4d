// The row decoder in 256-bit steps: 32 clean digits become 16 row bytes at a time, and the clean pairs
// in front of a line end all at once. Built with AVX2 enabled for this file alone; the dispatcher
// calls it only where the processor has AVX2.
#include "psread/hex_decoder_paths.h"

#if ZP_HAVE_AVX2_PATHS
#include <immintrin.h>

#include "psread/hex_decoder_wide_steps.h"

namespace {

// Classifies thirty-two bytes and packs their digit pairs into sixteen row bytes; returns the clean
// mask (bit i set when byte i is 0-9, A-F or a-f). The packed bytes mean something only where clean.
inline uint32_t classifyAndPackPairs(const uint8_t* bytes, __m128i* packed) {
    const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    const __m256i fromZero = _mm256_sub_epi8(text, _mm256_set1_epi8('0'));
    const __m256i isNumber = _mm256_cmpeq_epi8(_mm256_subs_epu8(fromZero, _mm256_set1_epi8(9)), _mm256_setzero_si256());
    // Setting bit 5 folds A-F onto a-f and moves no other byte into that range.
    const __m256i fromA = _mm256_sub_epi8(_mm256_or_si256(text, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
    const __m256i isLetter = _mm256_cmpeq_epi8(_mm256_subs_epu8(fromA, _mm256_set1_epi8(5)), _mm256_setzero_si256());
    const __m256i values = _mm256_add_epi8(_mm256_and_si256(text, _mm256_set1_epi8(0x0F)),
                                           _mm256_and_si256(isLetter, _mm256_set1_epi8(9)));
    // first * 16 + second in each 16-bit lane, then the lanes' low bytes side by side.
    const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi16(0x0110));
    *packed = _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(pairs, pairs), 0x08));
    return uint32_t(_mm256_movemask_epi8(_mm256_or_si256(isNumber, isLetter)));
}

// Runs of clean digits, thirty-two at a time, in a loop without calls so that its constants stay in
// registers; stops at the first step that is not all clean or lacks room in the stretch or the row.
void decodeCleanRun(const uint8_t* bytes, uint32_t count, uint8_t* row, uint32_t digitTarget, DecodePosition* at) {
    uint32_t used = at->used;
    uint32_t digits = at->digits;
    while (count - used >= 32 && digitTarget - digits >= 32) {
        __m128i packed;
        if (classifyAndPackPairs(bytes + used, &packed) != 0xFFFFFFFFu) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + (digits >> 1)), packed);
        used += 32;
        digits += 32;
    }
    at->used = used;
    at->digits = digits;
}

// Thirty-two bytes at at->used with thirty-two digits of room in the row and a pair boundary behind:
// all clean, sixteen row bytes at once. Otherwise the clean pairs in front go in at once, the row
// bytes after them left as they are, and the scalar rules take the rest up to and including the first
// byte that is not a clean digit, then the skipped bytes that follow it (a line end) while the row
// wants digits: the same steps as the 128-bit path, in one pass over the bytes.
void decodeCleanPairsStepAvx2(const uint8_t* bytes, uint32_t count, uint8_t* row, uint32_t digitTarget,
                              DecodePosition* at) {
    __m128i packed;
    const uint32_t clean = classifyAndPackPairs(bytes + at->used, &packed);
    __m128i* rowBytes = reinterpret_cast<__m128i*>(row + (at->digits >> 1));
    if (clean == 0xFFFFFFFFu) {
        _mm_storeu_si128(rowBytes, packed);
        at->used += 32;
        at->digits += 32;
        return;
    }
    const uint32_t firstOther = uint32_t(__builtin_ctz(~clean));
    const uint32_t pairDigits = firstOther & ~1u;
    if (pairDigits > 0) {
        _mm_storeu_si128(rowBytes, frontBytesOver(packed, _mm_loadu_si128(rowBytes), pairDigits / 2));
    }
    finishMixedStep(bytes, count, row, digitTarget, firstOther, pairDigits, at);
}

// The digits that fit in one span of the row; digitTarget counts from the span's start.
void decodeSpan(const uint8_t* bytes, uint32_t count, uint8_t* row, uint32_t digitTarget, DecodePosition* at) {
    while (at->used < count && at->digits < digitTarget) {
        if (needsScalarStep(count, digitTarget, *at)) {
            decodeScalarStep(bytes, count, row, digitTarget, at);
        } else if (count - at->used >= 32 && digitTarget - at->digits >= 32) {
            decodeCleanRun(bytes, count, row, digitTarget, at);
            if (count - at->used >= 32 && digitTarget - at->digits >= 32) {
                decodeCleanPairsStepAvx2(bytes, count, row, digitTarget, at);
            }
        } else {
            decodeCleanPairsStep(bytes, count, row, digitTarget, at);
        }
    }
}

}  // namespace

uint32_t decodeHexDigitsAvx2(const uint8_t* bytes, uint32_t count, uint8_t* row, uint64_t* digitCount,
                             uint64_t digitTarget) {
    return decodeInSpans(bytes, count, row, digitCount, digitTarget, decodeSpan, kSpanDigits);
}

#endif
