// The row encoder in 256-bit steps: 32 bytes become 64 digits at a time. Built with AVX2 enabled for
// this file alone; the dispatcher calls it only where the processor has AVX2.
#include "epswrite/hex_digits_paths.h"

#if ZP_HAVE_AVX2_PATHS
#include <immintrin.h>

namespace {

__m256i nibbleDigits(__m256i nibbles) {
    const __m256i letters =
        _mm256_and_si256(_mm256_cmpgt_epi8(nibbles, _mm256_set1_epi8(9)), _mm256_set1_epi8('A' - '0' - 10));
    return _mm256_add_epi8(_mm256_add_epi8(nibbles, _mm256_set1_epi8('0')), letters);
}

void encodeHexPiece(const uint8_t* bytes, char* out) {
    const __m256i lowMask = _mm256_set1_epi8(0x0F);
    // Unpacking works within 128-bit lanes: put bytes 0-7 and 16-23 in the low lane, 8-15 and 24-31
    // in the high one, so that the two unpacks come out as digits of bytes 0-15 and 16-31.
    const __m256i value = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)), 0xD8);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(value, 4), lowMask);
    const __m256i low = _mm256_and_si256(value, lowMask);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), nibbleDigits(_mm256_unpacklo_epi8(high, low)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), nibbleDigits(_mm256_unpackhi_epi8(high, low)));
}

}  // namespace

char* appendHexDigitsAvx2(const uint8_t* bytes, uint32_t count, char* out) {
    if (count < 32) return appendHexDigitsSse2(bytes, count, out);
    uint32_t done = 0;
    for (; done + 32 <= count; done += 32) encodeHexPiece(bytes + done, out + 2 * done);
    // The last step overlaps digits already written with the same digits, so no byte is left over.
    if (done < count) encodeHexPiece(bytes + count - 32, out + 2 * (count - 32));
    return out + 2 * count;
}

#endif
