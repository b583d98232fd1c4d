// Reads and digits in the order hosts have always seen: after every byte taken, a buffer whose every
// byte is used is refilled at once, also after a row's last digit (before the host gets the row) and
// after the image's last digit. Only bytes a read brought are ever decoded.
#include "psread/hex_digit_source.h"

#include "kernel/kernel_services.h"
#include "psread/hex_decoder.h"

namespace {

// A failed read brings no bytes; a read that brings none is no error until a digit is needed.
void refill(HexDigitSource* source) {
    const int32_t got = KernelRead(source->file, source->buffer, source->size);
    source->filled = got > 0 ? uint32_t(got) : 0;
    source->next = 0;
}

}  // namespace

void startHexDigitSource(HexDigitSource* source, int32_t file, uint8_t* buffer, uint32_t size) {
    *source = {file, buffer, size, 0, 0};
    refill(source);
}

bool decodeHexBytes(HexDigitSource* source, uint8_t* out, uint64_t byteCount) {
    const uint64_t digitTarget = byteCount * 2;
    uint64_t digits = 0;
    while (digits < digitTarget) {
        // The bytes of a short read used up: the file has ended (or failed) there, so the next read is
        // made only now that a byte is needed.
        if (source->next == source->filled) {
            refill(source);
            if (source->filled == 0) return false;
        }
        source->next +=
            decodeHexDigits(source->buffer + source->next, source->filled - source->next, out, &digits, digitTarget);
        if (source->next == source->size) refill(source);
    }
    return true;
}
