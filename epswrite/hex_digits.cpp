// Hexadecimal encoding of row bytes through a table of digit pairs, one lookup per byte.
#include "epswrite/hex_digits.h"

namespace {

struct DigitPairs {
    char pair[256][2];
};

constexpr DigitPairs makeDigitPairs() {
    constexpr char kDigits[] = "0123456789ABCDEF";
    DigitPairs table{};
    for (int value = 0; value < 256; ++value) {
        table.pair[value][0] = kDigits[value >> 4];
        table.pair[value][1] = kDigits[value & 0x0F];
    }
    return table;
}

constexpr DigitPairs kDigitPairs = makeDigitPairs();

}  // namespace

char* appendHexDigits(const uint8_t* bytes, uint32_t count, char* out) {
    for (uint32_t i = 0; i < count; ++i) {
        const char* pair = kDigitPairs.pair[bytes[i]];
        out[0] = pair[0];
        out[1] = pair[1];
        out += 2;
    }
    return out;
}
