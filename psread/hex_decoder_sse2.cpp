// The row decoder in 128-bit registers: 32 clean digits become 16 row bytes at a time, with steps of 16
// for the digits around a line end. Built with SSE2 enabled for this file alone; the dispatcher calls
// it only where the processor has SSE2.
#include "psread/hex_decoder_paths.h"

#if ZP_HAVE_SSE2_PATHS
#include "psread/hex_decoder_wide_steps.h"

namespace {

// Writes the sixteen row bytes of thirty-two digits only when all of them are clean.
bool decodeIfAllClean(const uint8_t* text, uint8_t* rowBytes) {
    __m128i first;
    __m128i second;
    const uint32_t clean = cleanDigitMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)), &first) &
                           cleanDigitMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16)), &second);
    if (clean != 0xFFFF) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rowBytes),
                     _mm_unpacklo_epi64(packDigitPairs(first), packDigitPairs(second)));
    return true;
}

// The digits that fit in one span of the row; digitTarget counts from the span's start.
void decodeSpan(const uint8_t* bytes, uint32_t count, uint8_t* row, uint32_t digitTarget, DecodePosition* at) {
    while (at->used < count && at->digits < digitTarget) {
        if (needsScalarStep(count, digitTarget, *at)) {
            decodeScalarStep(bytes, count, row, digitTarget, at);
            continue;
        }
        if (count - at->used >= 32 && digitTarget - at->digits >= 32 &&
            decodeIfAllClean(bytes + at->used, row + (at->digits >> 1))) {
            at->used += 32;
            at->digits += 32;
            continue;
        }
        decodeCleanPairsStep(bytes, count, row, digitTarget, at);
    }
}

}  // namespace

uint32_t decodeHexDigitsSse2(const uint8_t* bytes, uint32_t count, uint8_t* row, uint64_t* digitCount,
                             uint64_t digitTarget) {
    return decodeInSpans(bytes, count, row, digitCount, digitTarget, decodeSpan, kSpanDigits);
}

#endif
