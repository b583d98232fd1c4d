// Names of the accepted TIFF compressions.
#include "toolkit/tiff/tiff_compression.h"

namespace {

struct CompressionEntry {
    uint16_t code;
    const char* name;
};

const CompressionEntry kCompressions[] = {
    {1, "None"},         {2, "CCITT RLE"}, {3, "CCITT G3"},    {4, "CCITT G4"},
    {5, "LZW"},          {8, "Deflate"},   {32946, "Deflate"},  // the old code still found in files
    {32773, "PackBits"}, {7, "JPEG"},
};

}  // namespace

const char* compressionName(uint16_t compression) {
    for (const CompressionEntry& entry : kCompressions)
        if (entry.code == compression) return entry.name;
    return nullptr;
}
