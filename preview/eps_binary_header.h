// The 30-byte DOS EPS binary header: where its TIFF preview lies in the file.
#pragma once

#include <cstdint>

#include "common/byte_text.h"

// The first four bytes of every binary-header file.
constexpr uint8_t kBinaryMagic[4] = {0xC5, 0xD0, 0xD3, 0xC6};
constexpr uint32_t kBinaryHeaderSize = 30;

// firstBytes: at least the file's first four bytes.
inline bool hasBinaryMagic(const void* firstBytes) { return bytesEqual(firstBytes, kBinaryMagic, sizeof kBinaryMagic); }

// The TIFF section, seen by the companion as a file of its own starting at offset 0.
struct TiffWindow {
    uint32_t offset;  // 0: the file has no TIFF preview
    uint32_t length;
};

inline uint32_t littleEndianWord(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// header: the file's first kBinaryHeaderSize bytes.
inline TiffWindow tiffWindowOf(const void* header) {
    const uint8_t* bytes = static_cast<const uint8_t*>(header);
    return TiffWindow{littleEndianWord(bytes + 20), littleEndianWord(bytes + 24)};
}
