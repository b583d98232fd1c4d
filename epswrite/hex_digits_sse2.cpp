// The row encoder in 128-bit steps: 16 bytes become 32 digits at a time. Built with SSE2 enabled for
// this file alone; the dispatcher calls it only where the processor has SSE2.
#include "epswrite/hex_digits_paths.h"

#if ZP_HAVE_SSE2_PATHS
#include <emmintrin.h>

namespace {

// Nibbles 0..15 to '0'..'9', 'A'..'F'.
__m128i nibbleDigits(__m128i nibbles) {
    const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '0' - 10));
    return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
}

void encodeHexPiece(const uint8_t* bytes, char* out) {
    const __m128i lowMask = _mm_set1_epi8(0x0F);
    const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i high = _mm_and_si128(_mm_srli_epi16(value, 4), lowMask);
    const __m128i low = _mm_and_si128(value, lowMask);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), nibbleDigits(_mm_unpacklo_epi8(high, low)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), nibbleDigits(_mm_unpackhi_epi8(high, low)));
}

}  // namespace

char* appendHexDigitsSse2(const uint8_t* bytes, uint32_t count, char* out) {
    if (count < 16) return appendHexDigitsScalar(bytes, count, out);
    uint32_t done = 0;
    for (; done + 16 <= count; done += 16) encodeHexPiece(bytes + done, out + 2 * done);
    // The last step overlaps digits already written with the same digits, so no byte is left over.
    if (done < count) encodeHexPiece(bytes + count - 16, out + 2 * (count - 16));
    return out + 2 * count;
}

#endif
