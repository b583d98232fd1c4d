// The loader's read buffer as a source of hexadecimal digits: the bytes the last read brought, decoded
// straight out of the buffer, and the read that follows as soon as a full buffer is used up.
#pragma once

#include <cstdint>

struct HexDigitSource {
    int32_t file;
    uint8_t* buffer;
    uint32_t size;    // the host's readBufferSize: the size of every read
    uint32_t filled;  // bytes the last read brought
    uint32_t next;    // the fill index
};

// Sets the source up over buffer (size bytes) and makes the first read.
void startHexDigitSource(HexDigitSource* source, int32_t file, uint8_t* buffer, uint32_t size);

// Decodes byteCount bytes, two digits each, into out. false when a digit is needed and no byte is left.
bool decodeHexBytes(HexDigitSource* source, uint8_t* out, uint64_t byteCount);
