// Uncompressed, PackBits and Deflate strips, bit order, byte order and horizontal differencing.
#include "toolkit/tiff/strip_decoder.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <new>

#include "filter/result_codes.h"

namespace {

uint8_t reversedBits(uint8_t value) {
    value = uint8_t((value & 0xF0) >> 4 | (value & 0x0F) << 4);
    value = uint8_t((value & 0xCC) >> 2 | (value & 0x33) << 2);
    return uint8_t((value & 0xAA) >> 1 | (value & 0x55) << 1);
}

// A run longer than what is left is cut at the end of the strip; the strip must be filled.
bool unpackBits(const uint8_t* in, uint64_t inBytes, uint8_t* out, uint64_t outBytes) {
    uint64_t at = 0, filled = 0;
    while (at < inBytes && filled < outBytes) {
        const int8_t code = int8_t(in[at++]);
        if (code == -128) continue;
        if (code < 0) {
            if (at >= inBytes) break;
            const uint64_t run = uint64_t(1 - code);
            const uint64_t take = run < outBytes - filled ? run : outBytes - filled;
            std::memset(out + filled, in[at++], size_t(take));
            filled += take;
        } else {
            const uint64_t run = uint64_t(code) + 1;
            if (inBytes - at < run) break;
            const uint64_t take = run < outBytes - filled ? run : outBytes - filled;
            std::memcpy(out + filled, in + at, size_t(take));
            at += run;
            filled += take;
        }
    }
    return filled == outBytes;
}

// Decodes until the strip is full; what follows in the stream is not looked at.
bool inflateStrip(const uint8_t* in, uint64_t inBytes, uint8_t* out, uint64_t outBytes) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = uInt(inBytes);
    zs.next_out = out;
    zs.avail_out = uInt(outBytes);
    int status = Z_OK;
    while (zs.avail_out > 0 && status == Z_OK) status = inflate(&zs, Z_NO_FLUSH);
    const bool full = zs.avail_out == 0 && (status == Z_OK || status == Z_STREAM_END);
    inflateEnd(&zs);
    return full;
}

void toMachineOrder16(uint8_t* data, uint64_t bytes) {
    for (uint64_t i = 0; i + 1 < bytes; i += 2) {
        const uint8_t first = data[i];
        data[i] = data[i + 1];
        data[i + 1] = first;
    }
}

// One sample per pixel in a plane: each sample is the difference to the one on its left.
void undoDifferencing(const TiffDirectory& d, uint8_t* data, uint64_t bytes) {
    const uint64_t rowBytes = uint64_t(d.width) * d.bitsPerSample / 8;
    for (uint64_t row = 0; row + rowBytes <= bytes; row += rowBytes) {
        if (d.bitsPerSample == 8) {
            for (uint64_t x = 1; x < rowBytes; ++x) data[row + x] = uint8_t(data[row + x] + data[row + x - 1]);
            continue;
        }
        uint16_t previous;
        std::memcpy(&previous, data + row, 2);
        for (uint64_t x = 2; x + 1 < rowBytes; x += 2) {
            uint16_t value;
            std::memcpy(&value, data + row + x, 2);
            previous = uint16_t(previous + value);
            std::memcpy(data + row + x, &previous, 2);
        }
    }
}

}  // namespace

bool stripDecoderReads(uint16_t compression) {
    return compression == 1 || compression == 32773 || compression == 8 || compression == 32946;
}

int32_t decodeStrip(void* context, uint32_t strip, uint8_t* out, uint64_t bytes) {
    const StripSource* source = static_cast<const StripSource*>(context);
    const TiffDirectory& d = source->directory;
    uint32_t offset = 0, stored = 0;
    if (!blockLocation(source->stream, d, strip, &offset, &stored)) return ResultReadError;
    // The directory check holds every stored strip to kMaxBlockBytes.
    std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[stored]);
    if (raw == nullptr) return ResultNoMemory;
    if (!seekKernelStream(source->stream, offset) || readKernelStream(source->stream, raw.get(), stored) != stored)
        return ResultReadError;
    if (d.fillOrder == 2)
        for (uint32_t i = 0; i < stored; ++i) raw[i] = reversedBits(raw[i]);
    bool decoded = false;
    if (d.compression == 1) {
        decoded = stored >= bytes;
        if (decoded) std::memcpy(out, raw.get(), size_t(bytes));
    } else if (d.compression == 32773) {
        decoded = unpackBits(raw.get(), stored, out, bytes);
    } else {
        decoded = inflateStrip(raw.get(), stored, out, bytes);
    }
    if (!decoded) return ResultReadError;
    if (d.bitsPerSample == 16 && !d.littleEndian) toMachineOrder16(out, bytes);
    if (d.predictor == 2) undoDifferencing(d, out, bytes);
    return ResultSuccess;
}
