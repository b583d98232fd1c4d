// TIFF signature and first-directory compression tag.
#include "toolkit/tiff/tiff_header.h"

namespace {

constexpr uint16_t kCompressionTag = 259;
constexpr uint16_t kTypeShort = 3;

// A short read counts as failure, so callers never parse bytes that were not filled.
bool readExactly(KernelStream* stream, uint64_t at, void* into, uint32_t count) {
    return seekKernelStream(stream, at) && readKernelStream(stream, into, count) == count;
}

uint16_t word16(const uint8_t* bytes, bool little) {
    return little ? uint16_t(bytes[0] | bytes[1] << 8) : uint16_t(bytes[0] << 8 | bytes[1]);
}

// Each byte is widened before shifting; as a plain int, a top byte of 128 or more shifted by 24
// would not fit.
uint32_t word32(const uint8_t* bytes, bool little) {
    return little ? uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24
                  : uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

}  // namespace

// The number 42 must follow in the order the letters announce: 42, 0 after II and 0, 42 after MM.
bool hasTiffSignature(KernelStream* stream) {
    uint8_t header[4];
    if (!readExactly(stream, 0, header, sizeof header)) return false;
    return (header[0] == 'I' && header[1] == 'I' && header[2] == 42 && header[3] == 0) ||
           (header[0] == 'M' && header[1] == 'M' && header[2] == 0 && header[3] == 42);
}

bool readFirstImageCompression(KernelStream* stream, uint16_t* compression) {
    uint8_t header[8];
    if (!readExactly(stream, 0, header, sizeof header)) return false;
    // Anything but 'I' is taken as big-endian, since the signature is not checked here.
    const bool little = header[0] == 'I';
    const uint64_t directory = word32(header + 4, little);
    uint8_t countBytes[2];
    if (!readExactly(stream, directory, countBytes, sizeof countBytes)) return false;
    const uint16_t entries = word16(countBytes, little);
    for (uint16_t i = 0; i < entries; ++i) {
        uint8_t entry[12];
        // Entries of 12 bytes follow the two-byte count: for a directory at 8, entry 2 is at 8 + 2
        // + 24 = 34.
        if (!readExactly(stream, directory + 2 + uint64_t(i) * 12, entry, sizeof entry)) return false;
        if (word16(entry, little) != kCompressionTag) continue;
        // A single SHORT sits in the first two bytes of the value field in either byte order,
        // which is why the code can be read at entry + 8; another type or count would not fit
        // that.
        if (word16(entry + 2, little) != kTypeShort || word32(entry + 4, little) != 1) return false;
        *compression = word16(entry + 8, little);
        return true;
    }
    *compression = 1;
    return true;
}
