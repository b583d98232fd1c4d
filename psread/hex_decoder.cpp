// The row decoder over one stretch of the read buffer: the scalar byte rules, and the choice of the
// widest path the processor runs.
#include "psread/hex_decoder.h"

#include "psread/hex_decoder_paths.h"

namespace {

// 0-9 and A-F, a-f give 0 to 15. Any other byte is taken as a digit all the same, with the value the
// upper-case rule gives it in 8 bits; a low digit of that kind may therefore set high bits too.
constexpr uint8_t digitValue(uint8_t byte) {
    if (byte >= 'a' && byte <= 'f') return uint8_t(byte - 0x57);
    return uint8_t(byte >= 'A' ? byte - 0x37 : byte - 0x30);
}

// One lookup in place of the comparisons: random digits would mispredict a branch on letter or number.
struct DigitValues {
    uint8_t value[256];
};

constexpr DigitValues makeDigitValues() {
    DigitValues table{};
    for (int byte = 0; byte < 256; ++byte) table.value[byte] = digitValue(uint8_t(byte));
    return table;
}

constexpr DigitValues kDigitValues = makeDigitValues();

}  // namespace

uint32_t decodeHexDigitsScalar(const uint8_t* bytes, uint32_t count, uint8_t* row, uint64_t* digitCount,
                               uint64_t digitTarget) {
    uint64_t digits = *digitCount;
    uint32_t used = 0;
    while (used < count && digits < digitTarget) {
        const uint8_t byte = bytes[used++];
        if (isSkippedByte(byte)) continue;
        const uint8_t value = kDigitValues.value[byte];
        if ((digits & 1) == 0) {
            row[digits >> 1] = uint8_t(value << 4);
        } else {
            row[digits >> 1] |= value;
        }
        ++digits;
    }
    *digitCount = digits;
    return used;
}

uint32_t decodeHexDigitsWith(VectorPath path, const uint8_t* bytes, uint32_t count, uint8_t* row, uint64_t* digitCount,
                             uint64_t digitTarget) {
    if (!vectorPathRuns(path)) path = VectorPath::Scalar;
    switch (path) {
#if ZP_HAVE_AVX2_PATHS
        case VectorPath::Avx2: return decodeHexDigitsAvx2(bytes, count, row, digitCount, digitTarget);
#endif
#if ZP_HAVE_SSE2_PATHS
        case VectorPath::Sse2: return decodeHexDigitsSse2(bytes, count, row, digitCount, digitTarget);
#endif
        default: return decodeHexDigitsScalar(bytes, count, row, digitCount, digitTarget);
    }
}

uint32_t decodeHexDigits(const uint8_t* bytes, uint32_t count, uint8_t* row, uint64_t* digitCount,
                         uint64_t digitTarget) {
    return decodeHexDigitsWith(widestVectorPath(), bytes, count, row, digitCount, digitTarget);
}
