// What the companion tells its host about a TIFF image, and the decoder behind it. One decoder is built
// per target (libtiff off Windows, the Windows Imaging Component on Windows); both hand over decoded rows
// in the layouts of decoded_rows.h, which the shared conversion turns into the layouts the EPS module's
// own loader uses: 1-bit packed high bit first with 1 = white, 4-bit packed high nibble first, 8-bit one
// byte per pixel, 24-bit red, green, blue.
#pragma once

#include <cstdint>

#include "toolkit/tiff/companion_limits.h"
#include "toolkit/tiff/first_directory.h"
#include "toolkit/tiff/kernel_stream.h"

struct TiffImage {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;                     // 1, 4, 8 or 24
    uint16_t compression;                     // the file's compression code
    int32_t paletteCount;                     // 2, 16 or 256 below 24 bits, 0 for 24 bits
    uint8_t palette[kMaxPaletteEntries * 4];  // blue, green, red, 0 per entry
};

struct TiffDecoder;

// Opens the first image of the TIFF file in stream, whose directory passed readFirstDirectory, to
// deliver rows with the samples expectedRows(directory) says. ResultSuccess with *decoder and *rows (the
// exact layout, which may differ from the expected one in the order of red and blue and in grey's
// photometric) set; ResultBadFormat for a file this target's decoder does not read so; ResultNoMemory.
int32_t openTiffDecoder(KernelStream* stream, const TiffDirectory& directory, TiffDecoder** decoder, DecodedRows* rows);
// Decodes row (rows are read top first, each once, in order) into out, which holds
// decodedRowBytes(*rows, width) bytes. ResultSuccess, or ResultReadError when the data
// cannot be decoded.
int32_t readTiffRow(TiffDecoder* decoder, int32_t row, uint8_t* out);
void closeTiffDecoder(TiffDecoder* decoder);
