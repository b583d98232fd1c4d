// The row decoder over one stretch of the read buffer.
#include "psread/hex_decoder.h"

namespace {

bool isSkipped(uint8_t byte) { return byte == ' ' || byte == '\r' || byte == '\n'; }

// 0-9 and A-F, a-f give 0 to 15. Any other byte is taken as a digit all the same, with the value the
// upper-case rule gives it in 8 bits; a low digit of that kind may therefore set high bits too.
uint8_t digitValue(uint8_t byte) {
    if (byte >= 'a' && byte <= 'f') return uint8_t(byte - 0x57);
    return uint8_t(byte >= 'A' ? byte - 0x37 : byte - 0x30);
}

}  // namespace

uint32_t decodeHexDigits(const uint8_t* bytes, uint32_t count, uint8_t* row, uint64_t* digitCount,
                         uint64_t digitTarget) {
    uint64_t digits = *digitCount;
    uint32_t used = 0;
    while (used < count && digits < digitTarget) {
        const uint8_t byte = bytes[used++];
        if (isSkipped(byte)) continue;
        const uint8_t value = digitValue(byte);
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
