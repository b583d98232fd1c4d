// The few bytes of a TIFF file the companion reads itself, before any decoder sees the file: the
// signature, and the compression code of the first image (where a decoder does not report it).
#pragma once

#include <cstdint>

#include "toolkit/tiff/kernel_stream.h"

// True when the stream begins with a classic TIFF header of either byte order.
bool hasTiffSignature(KernelStream* stream);
// The compression code in the first image's directory, 1 (none) when the tag is absent; false when the
// directory cannot be read. Leaves the stream's position anywhere.
bool readFirstImageCompression(KernelStream* stream, uint16_t* compression);
