// The first image's directory as the companion reads it itself, before either decoder sees the file.
// Both targets run the same checks on it, so a damaged file gets one answer wherever it is loaded:
// where libtiff would read on past a fault that the Windows Imaging Component refuses, or the other way
// round, the file is refused on both. The checks also bound the memory a load can take.
#pragma once

#include <cstdint>

#include "toolkit/tiff/companion_limits.h"
#include "toolkit/tiff/decoded_rows.h"
#include "toolkit/tiff/kernel_stream.h"

struct TiffDirectory {
    bool littleEndian;
    uint32_t width;
    uint32_t height;
    uint16_t bitsPerSample;    // the same for every sample
    uint16_t samplesPerPixel;  // colour samples plus extra samples
    uint16_t colourSamples;
    uint16_t photometric;
    TiffColour colour;  // RGB for JPEG's YCbCr, which its codec delivers as RGB
    bool whiteIsZero;   // grey with MinIsWhite
    uint16_t compression;
    uint16_t predictor;   // 1 none, 2 horizontal differencing
    bool separatePlanes;  // planar configuration 2 with more than one sample
    bool tiled;
    uint32_t rowsPerStrip;  // at most height
    uint32_t tileWidth;
    uint32_t tileLength;
    uint32_t blockCount;        // strips or tiles, every plane's
    uint64_t blockOffsetsAt;    // where the offsets array starts in the file
    uint16_t blockOffsetsType;  // 3 (16-bit) or 4 (32-bit)
    uint64_t blockCountsAt;     // where the byte counts array starts
    uint16_t blockCountsType;
    uint64_t colourMapAt;      // palette images: where the 3 * 2^bits 16-bit entries start
    uint8_t fillOrder;         // 1 high bit first, 2 low bit first
    uint64_t jpegTablesAt;     // JPEG: where the shared tables stream starts
    uint32_t jpegTablesBytes;  // JPEG: its length, 0 without one
};

// Reads and checks the first directory: every entry's data and every strip or tile inside the file, the
// tags the image's kind needs present and consistent, a kind we read, and no strip or tile (stored or
// decoded) and no decoded or delivered row over kMaxBlockBytes. False for anything else. Leaves the
// stream's position anywhere.
bool readFirstDirectory(KernelStream* stream, TiffDirectory* directory);

// What the first directory states about the image's coding and layout, each the first value of its
// tag or the format's default, read by readFirstDirectory's rules for the header and the entries but
// without judging the kind: for a host that tells why a file was refused.
struct StatedLayout {
    uint32_t compression = 1;
    uint32_t photometric = 1;
    uint32_t samplesPerPixel = 1;
    uint32_t bitsPerSample = 1;
    uint32_t planarConfig = 1;
    bool tiled = false;
};
// False when there is no directory to read: no TIFF header, or entries the rules refuse.
bool readStatedLayout(KernelStream* stream, StatedLayout* layout);

// The kinds the Windows Imaging Component does not read as libtiff does: planes stored apart (which it
// does not read), 2-bit grey (which it refuses), grey with extra samples (whose differencing it undoes
// wrongly) and 16-bit samples of big-endian files (which it hands over in the file's order). On Windows they come from
// the companion's own strip decoder, which reads no tiles, so tiled ones are refused on both targets.
bool readByOwnStripsOnWindows(const TiffDirectory& directory);

// Where strip or tile index (counted over every plane) lies in the file; false when it cannot be read.
bool blockLocation(KernelStream* stream, const TiffDirectory& directory, uint32_t index, uint32_t* offset,
                   uint32_t* bytes);

// The rows a decoder must deliver for this directory's image, and the host's bits per pixel for them.
DecodedRows expectedRows(const TiffDirectory& directory);
int32_t deliveredBitsPerPixel(const TiffDirectory& directory);
