// Scaled picture size and the forms the header prints it in.
#include "epswrite/scaled_size.h"

int64_t scaledSize(int32_t size) { return int64_t(size) * 1250 / 1000; }

PrintedNumber signedNumber(int64_t value) {
    if (value < 0) return {"-", uint32_t(-value)};
    return {"", uint32_t(value)};
}

PrintedNumber unsignedNumber(int64_t value) {
    if (value >= INT32_MIN && value <= INT32_MAX) return {"", uint32_t(int32_t(value))};
    return signedNumber(value);
}
