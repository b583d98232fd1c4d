// What the host is told about an image, made from its checked directory alone, so both targets report
// the same sizes and palettes whichever decoder reads the pixels.
#pragma once

#include "toolkit/tiff/first_directory.h"
#include "toolkit/tiff/kernel_stream.h"
#include "toolkit/tiff/tiff_image.h"

// Fills image: sizes, the host's bits per pixel, the compression and the palette (the file's colour
// map, or the grey ramp). False when the colour map cannot be read.
bool describeImage(KernelStream* stream, const TiffDirectory& directory, TiffImage* image);
