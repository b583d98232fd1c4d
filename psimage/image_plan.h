// What the static evaluator learnt about the image call: its geometry, colours, Decode array and where
// each data source's bytes come from. Everything the loader needs is here; nothing is guessed.
#pragma once

#include <cstdint>

#include "psfilters/decode_chain.h"
#include "psimage/image_limits.h"
#include "psimage/ps_number.h"

enum class ColourKind : uint8_t { Gray, Rgb, Cmyk, Indexed, Mask };

// Where the bytes under a source's filters begin.
enum class SourceBase : uint8_t {
    CurrentFile,  // the file right after the image call (or, for chunks, wherever the last chunk ended)
    HeldString,   // bytes kept in the arena
    FileString,   // a hex or ASCII85 string elsewhere in the file, read again from its content's offset
};

enum class SourceShape : uint8_t {
    Stream,  // one stream read through its filters
    Chunks,  // a procedure called again and again, each call reading chunkBytes bytes
};

struct SourcePlan {
    SourceShape shape;
    SourceBase base;
    uint32_t heldOffset;     // HeldString
    uint64_t length;         // HeldString, FileString: decoded bytes
    uint64_t fileOffset;     // FileString
    bool fileStringAscii85;  // FileString: ASCII85 (else hex)
    ChainLink filters[kMaxChainFilters];
    int32_t filterCount;
    // Chunks: readhexstring (hex digits straight from the file) or readstring (bytes, through filters)
    bool chunkHex;
    uint32_t chunkBytes;
    bool chunkOfAnyLength;  // the string read into was never defined: one source reads the same whatever its length
    bool freshFiltersEachChunk;  // the procedure makes new filters on every call
};

struct ImagePlan {
    int32_t width;
    int32_t height;
    int32_t bitsPerComponent;
    int32_t components;  // of each sample: 1 grey, indexed or mask, 3 RGB, 4 CMYK
    ColourKind colour;
    ColourKind base;  // Indexed: Gray, Rgb or Cmyk
    int32_t hival;    // Indexed
    uint8_t lookup[256 * 4];
    PsNumber decode[2 * kMaxComponents];
    bool maskPaintsOnes;  // imagemask: samples of 1 are painted
    int32_t sourceCount;  // 1, or one per component
    SourcePlan sources[kMaxComponents];
    uint64_t dataOffset;   // offset in the file where the image call left the file
    char compression[64];  // the filters of the chain, "None" without any
    bool rowsBottomFirst;  // the first row lies at the bottom of the page
};
