// Every path of the row encoder against a plain byte-by-byte encoder: random rows of every length up
// to a few vectors, at every alignment, and not one byte written past the digits.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "epswrite/hex_digits_paths.h"

namespace {

// Looks each half of a byte up in the digit table, high half first and letters in upper case, so
// 0x4F gives "4F" and count bytes give 2 * count characters.
std::string referenceDigits(const uint8_t* bytes, uint32_t count) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string digits;
    for (uint32_t i = 0; i < count; ++i) {
        digits += kDigits[bytes[i] >> 4];
        digits += kDigits[bytes[i] & 15];
    }
    return digits;
}

const VectorPath kPaths[] = {VectorPath::Scalar, VectorPath::Sse2, VectorPath::Avx2};

TEST(HexDigitsPaths, EveryPathWritesTheReferenceDigits) {
    // The fixed seed makes a failure repeatable on the same set of running paths; the generator
    // runs on from path to path, so each is held to the reference, not to another path's output.
    std::mt19937 random(11);
    constexpr char kGuard = '#';
    for (VectorPath path : kPaths) {
        if (!vectorPathRuns(path)) continue;
        for (uint32_t count = 0; count <= 200; ++count) {
            // Offsets 0 to 31 are all tried below 70 bytes; longer rows take only 0, 7, 14, 21 and
            // 28.
            for (uint32_t alignment = 0; alignment < 32; alignment += (count < 70 ? 1 : 7)) {
                // The row ends exactly where the vector ends, leaving no spare bytes behind it.
                std::vector<uint8_t> source(alignment + count);
                for (uint8_t& byte : source) byte = uint8_t(random());
                const uint8_t* bytes = source.data() + alignment;
                // '#' is no hex digit, so any stray write shows in the 64 characters behind the
                // digits or the alignment characters before them.
                std::string out(alignment + 2 * count + 64, kGuard);
                char* end = appendHexDigitsWith(path, bytes, count, &out[alignment]);
                const std::string where = "path " + std::to_string(int(path)) + ", count " + std::to_string(count) +
                                          ", alignment " + std::to_string(alignment);
                ASSERT_EQ(end, &out[alignment] + 2 * count) << where;
                ASSERT_EQ(out.substr(alignment, 2 * count), referenceDigits(bytes, count)) << where;
                ASSERT_EQ(out.find_first_not_of(kGuard, alignment + 2 * count), std::string::npos) << where;
                ASSERT_EQ(out.substr(0, alignment), std::string(alignment, kGuard)) << where;
            }
        }
    }
}

TEST(HexDigitsPaths, EveryByteValueInEveryLane) {
    std::vector<uint8_t> all(256);
    // Value v sits at index v, so 0xA7 must give 'A' at out[334] and '7' at out[335].
    for (int i = 0; i < 256; ++i) all[i] = uint8_t(i);
    for (VectorPath path : kPaths) {
        if (!vectorPathRuns(path)) continue;
        std::string out(512, '#');
        appendHexDigitsWith(path, all.data(), 256, &out[0]);
        EXPECT_EQ(out, referenceDigits(all.data(), 256)) << "path " << int(path);
    }
}

}  // namespace
