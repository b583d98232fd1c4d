// The companion's own decoder of single strips, for what the Windows Imaging Component does not read or
// reads otherwise than libtiff (see readByOwnStripsOnWindows), and on every target for Deflate strips,
// whose damaged data libtiff's codec hands over with bytes it did not decode. Uncompressed, PackBits, LZW
// or Deflate, with or without horizontal differencing; it decodes as libtiff does, so both targets give
// the same rows.
#pragma once

#include <cstdint>

#include "toolkit/tiff/first_directory.h"
#include "toolkit/tiff/kernel_stream.h"

struct StripSource {
    KernelStream* stream;
    TiffDirectory directory;
};

// True for the compressions decodeStrip reads.
bool stripDecoderReads(uint16_t compression);
// A StripDecoder over a StripSource: one strip of one plane into out, 16-bit samples in the machine's
// order; ResultReadError when the strip holds fewer than bytes bytes or cannot be decoded.
int32_t decodeStrip(void* source, uint32_t strip, uint8_t* out, uint64_t bytes);
