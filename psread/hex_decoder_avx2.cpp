// The row decoder in 256-bit steps: 32 clean digits become 16 row bytes at a time, with the 128-bit
// steps for the digits around a line end. Built with AVX2 enabled for this file alone; the dispatcher
// calls it only where the processor has AVX2.
#include "psread/hex_decoder_paths.h"

#if ZP_HAVE_AVX2_PATHS
#include <immintrin.h>

#include "psread/hex_decoder_sixteen.h"

namespace {

// Writes the sixteen row bytes of thirty-two digits only when all of them are clean.
bool decodeThirtyTwoDigits(const uint8_t* text, uint8_t* rowBytes) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text));
    const __m256i fromZero = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
    const __m256i isNumber =
        _mm256_cmpeq_epi8(_mm256_subs_epu8(fromZero, _mm256_set1_epi8(9)), _mm256_setzero_si256());
    // Setting bit 5 folds A-F onto a-f and moves no other byte into that range.
    const __m256i fromA = _mm256_sub_epi8(_mm256_or_si256(bytes, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
    const __m256i isLetter = _mm256_cmpeq_epi8(_mm256_subs_epu8(fromA, _mm256_set1_epi8(5)), _mm256_setzero_si256());
    if (uint32_t(_mm256_movemask_epi8(_mm256_or_si256(isNumber, isLetter))) != 0xFFFFFFFFu) return false;
    const __m256i values =
        _mm256_add_epi8(_mm256_and_si256(bytes, _mm256_set1_epi8(0x0F)), _mm256_and_si256(isLetter, _mm256_set1_epi8(9)));
    // first * 16 + second in each 16-bit lane, then the lanes' low bytes side by side.
    const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi16(0x0110));
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(pairs, pairs), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rowBytes), _mm256_castsi256_si128(packed));
    return true;
}

}  // namespace

uint32_t decodeHexDigitsAvx2(const uint8_t* bytes, uint32_t count, uint8_t* row, uint64_t* digitCount,
                             uint64_t digitTarget) {
    DecodePosition at = {0, *digitCount};
    while (at.used < count && at.digits < digitTarget) {
        if (needsScalarStep(count, digitTarget, at)) {
            decodeScalarStep(bytes, count, row, digitTarget, &at);
            continue;
        }
        if (count - at.used >= 32 && digitTarget - at.digits >= 32 &&
            decodeThirtyTwoDigits(bytes + at.used, row + (at.digits >> 1))) {
            at.used += 32;
            at.digits += 32;
            continue;
        }
        decodeSixteenStep(bytes, count, row, digitTarget, &at);
    }
    *digitCount = at.digits;
    return at.used;
}

#endif
