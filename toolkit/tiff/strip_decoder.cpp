// Uncompressed, PackBits, LZW and Deflate strips, bit order, byte order and horizontal differencing.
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

// A run longer than what is left is cut at the end of the strip (as libtiff does, before it asks for
// the run's bytes); the strip must be filled.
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
            // Cut at the end of the strip first: only the bytes taken must be there.
            const uint64_t run = uint64_t(code) + 1;
            const uint64_t take = run < outBytes - filled ? run : outBytes - filled;
            if (inBytes - at < take) break;
            std::memcpy(out + filled, in + at, size_t(take));
            at += take;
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

// TIFF's LZW: codes of 9 to 12 bits, high bit first, one bit wider a code early, the data starting with a
// clear code. The strip must be filled; the table is rebuilt at each clear code. Data written by old
// encoders, which libtiff tells by its first two bytes, has its codes low bit first and widens them a
// code later.
class LzwDecoder {
public:
    LzwDecoder(const uint8_t* in, uint64_t inBytes) : in_(in), inBits_(inBytes * 8) {}

    bool decode(uint8_t* out, uint64_t outBytes) {
        lowBitFirst_ = inBits_ >= 16 && in_[0] == 0 && (in_[1] & 1) != 0;
        uint64_t filled = 0;
        int32_t previous = kBeforeClear;
        reset();
        while (filled < outBytes) {
            int32_t code = 0;
            if (!nextCode(&code) || code == kEnd) break;
            if (code == kClear) {
                reset();
                previous = kAfterClear;
                continue;
            }
            if (previous == kBeforeClear) return false;  // the data must start with a clear code
            if (previous == kAfterClear) {
                if (code > 255) return false;
                out[filled++] = uint8_t(code);
                previous = code;
                continue;
            }
            if (code > next_ || next_ >= kTableSize) return false;
            // A code not yet in the table is the previous string and its own first byte.
            const uint8_t first = code == next_ ? first_[previous] : first_[code];
            prefix_[next_] = uint16_t(previous);
            first_[next_] = first_[previous];
            last_[next_] = first;
            length_[next_] = uint16_t(length_[previous] + 1);
            ++next_;
            const int32_t widenAt = lowBitFirst_ ? (1 << width_) : (1 << width_) - 1;
            if (next_ >= widenAt && width_ < 12) ++width_;
            filled += emit(code, out + filled, outBytes - filled);
            previous = code;
        }
        return filled == outBytes;
    }

private:
    static constexpr int32_t kClear = 256;
    static constexpr int32_t kEnd = 257;
    static constexpr int32_t kBeforeClear = -2;
    static constexpr int32_t kAfterClear = -1;
    // Codes have at most 12 bits, but like libtiff the table takes entries past 4095 (never used) before
    // it counts the data as damaged.
    static constexpr int32_t kTableSize = 4096 + 1023;

    void reset() {
        for (int32_t i = 0; i < 256; ++i) {
            first_[i] = last_[i] = uint8_t(i);
            length_[i] = 1;
        }
        next_ = 258;
        width_ = 9;
    }

    bool nextCode(int32_t* code) {
        if (bit_ + uint64_t(width_) > inBits_) return false;
        uint32_t value = 0;
        for (int32_t i = 0; i < width_; ++i, ++bit_) {
            if (lowBitFirst_)
                value |= ((uint32_t(in_[bit_ / 8]) >> (bit_ % 8)) & 1u) << i;
            else
                value = value << 1 | ((in_[bit_ / 8] >> (7 - bit_ % 8)) & 1u);
        }
        *code = int32_t(value);
        return true;
    }

    // Writes the string of code, cut at room; the bytes written.
    uint64_t emit(int32_t code, uint8_t* out, uint64_t room) {
        const uint64_t length = length_[code];
        for (uint64_t at = length; at-- > 0;) {
            if (at < room) out[at] = last_[code];
            code = prefix_[code];
        }
        return length < room ? length : room;
    }

    const uint8_t* in_;
    uint64_t inBits_;
    uint64_t bit_ = 0;
    bool lowBitFirst_ = false;
    int32_t next_ = 258;
    int32_t width_ = 9;
    uint16_t prefix_[kTableSize] = {};
    uint8_t first_[kTableSize] = {};
    uint8_t last_[kTableSize] = {};
    uint16_t length_[kTableSize] = {};
};

void toMachineOrder16(uint8_t* data, uint64_t bytes) {
    for (uint64_t i = 0; i + 1 < bytes; i += 2) {
        const uint8_t first = data[i];
        data[i] = data[i + 1];
        data[i + 1] = first;
    }
}

// Each sample is the difference to the same sample of the pixel on its left.
void undoDifferencing(const TiffDirectory& d, uint8_t* data, uint64_t bytes) {
    const uint32_t stride = d.separatePlanes ? 1 : d.samplesPerPixel;
    const uint64_t samples = uint64_t(d.width) * stride;
    const uint64_t rowBytes = samples * d.bitsPerSample / 8;
    for (uint64_t row = 0; row + rowBytes <= bytes; row += rowBytes) {
        uint8_t* at = data + row;
        if (d.bitsPerSample == 8) {
            for (uint64_t i = stride; i < samples; ++i) at[i] = uint8_t(at[i] + at[i - stride]);
            continue;
        }
        for (uint64_t i = stride; i < samples; ++i) {
            uint16_t left, value;
            std::memcpy(&left, at + (i - stride) * 2, 2);
            std::memcpy(&value, at + i * 2, 2);
            value = uint16_t(value + left);
            std::memcpy(at + i * 2, &value, 2);
        }
    }
}

}  // namespace

bool stripDecoderReads(uint16_t compression) {
    return compression == 1 || compression == 32773 || compression == 5 || compression == 8 || compression == 32946;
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
    } else if (d.compression == 5) {
        std::unique_ptr<LzwDecoder> lzw(new (std::nothrow) LzwDecoder(raw.get(), stored));
        if (lzw == nullptr) return ResultNoMemory;
        decoded = lzw->decode(out, bytes);
    } else {
        decoded = inflateStrip(raw.get(), stored, out, bytes);
    }
    if (!decoded) return ResultReadError;
    if (d.bitsPerSample == 16 && !d.littleEndian) toMachineOrder16(out, bytes);
    if (d.predictor == 2) undoDifferencing(d, out, bytes);
    return ResultSuccess;
}
