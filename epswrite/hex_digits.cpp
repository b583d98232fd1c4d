// Hexadecimal encoding of row bytes: the scalar path through a table of digit pairs, and the choice of
// the widest path the processor runs.
#include "epswrite/hex_digits.h"

#include "epswrite/hex_digits_paths.h"

namespace {

// Encodes bytes by copying digit pairs from a table built at compile time, or hands them to a
// vector path. Calls to appendHexDigits pass through appendHexDigitsWith, so the processor test
// applies to them too.
struct DigitPairs {
    char pair[256][2];
};

constexpr DigitPairs makeDigitPairs() {
    constexpr char kDigits[] = "0123456789ABCDEF";
    DigitPairs table{};
    for (int value = 0; value < 256; ++value) {
        // The high nibble comes first: 0x3C gives '3' from 0x3C >> 4, then 'C' from 0x3C & 0x0F.
        table.pair[value][0] = kDigits[value >> 4];
        table.pair[value][1] = kDigits[value & 0x0F];
    }
    return table;
}

constexpr DigitPairs kDigitPairs = makeDigitPairs();

}  // namespace

// Needs room for 2 * count characters at out; a zero count returns out unchanged.
char* appendHexDigitsScalar(const uint8_t* bytes, uint32_t count, char* out) {
    for (uint32_t i = 0; i < count; ++i) {
        const char* pair = kDigitPairs.pair[bytes[i]];
        out[0] = pair[0];
        out[1] = pair[1];
        out += 2;
    }
    return out;
}

char* appendHexDigitsWith(VectorPath path, const uint8_t* bytes, uint32_t count, char* out) {
    if (!vectorPathRuns(path)) path = VectorPath::Scalar;
    switch (path) {
#if ZP_HAVE_AVX2_PATHS
        case VectorPath::Avx2: return appendHexDigitsAvx2(bytes, count, out);
#endif
#if ZP_HAVE_SSE2_PATHS
        case VectorPath::Sse2: return appendHexDigitsSse2(bytes, count, out);
#endif
        // Also catches a vector path whose case the #if lines left out.
        default: return appendHexDigitsScalar(bytes, count, out);
    }
}

char* appendHexDigits(const uint8_t* bytes, uint32_t count, char* out) {
    return appendHexDigitsWith(widestVectorPath(), bytes, count, out);
}
