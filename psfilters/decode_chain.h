// A chain of PostScript decode filters over one ByteInput, read as one stream of decoded bytes:
// filters[0] reads the input, filters[1] reads what filters[0] gives, and so on. Memory comes from the
// kernel; every filter keeps only its own window and state, each bounded before it is allocated.
#pragma once

#include <cstdint>

#include "psfilters/byte_input.h"

enum class FilterKind : uint8_t { AsciiHex, Ascii85, RunLength, Lzw, Flate, Dct, CcittFax, HexPackets };

// Decode parameters under their PostScript names, with PostScript's defaults; each filter reads the
// ones it knows and refuses values it cannot honour when the chain is opened.
struct FilterParams {
    int32_t predictor = 1;  // Flate, LZW: 1 none, 2 TIFF, 10 to 15 PNG
    int32_t colors = 1;
    int32_t bitsPerComponent = 8;
    int32_t columns = 1;
    int32_t earlyChange = 1;  // LZW
    int32_t k = 0;            // CCITTFax: < 0 G4, 0 G3 one-dimensional, > 0 G3 two-dimensional
    int32_t faxColumns = 1728;
    int32_t faxRows = 0;
    bool blackIs1 = false;
    bool encodedByteAlign = false;
    bool endOfBlock = true;
    bool endOfLine = false;
    int32_t colorTransform = -1;  // DCT: -1 as the stream itself says
    // HexPackets (no PostScript filter: a data procedure's packets of a colour or an index, in hex, each
    // with a count of further pixels when packetRuns): pixels of a row (a run never crosses a row's end),
    // and for indices the colour map they index (RGB entries; null for packets of colours themselves),
    // which the caller keeps alive while the chain reads.
    bool packetRuns = false;
    int32_t packetRowPixels = 1;
    const uint8_t* packetColourMap = nullptr;
    int32_t packetColourMapEntries = 0;
};

// One filter of a chain as the file names it: which filter, and its decode parameters.
struct ChainLink {
    FilterKind kind;
    FilterParams params;
};

constexpr int32_t kMaxChainFilters = 8;

struct DecodeChain;

// Opens count filters (1 to kMaxChainFilters) over input. ResultSuccess; ResultBadFormat for parameters
// a filter cannot honour (a progressive JPEG, a fax image too large to hold); ResultNoMemory.
int32_t openDecodeChain(ByteInput* input, const ChainLink* filters, int32_t count, DecodeChain** chain);
// Fills out with exactly count decoded bytes: ResultSuccess; ResultReadError when the data end first or
// are damaged (the bytes before that point are in out, *delivered says how many); ResultNoMemory.
int32_t readDecoded(DecodeChain* chain, uint8_t* out, uint32_t count, uint32_t* delivered);
// Lets every filter whose successor has ended take its own end marker where that comes next (blanks
// before it included), as an interpreter's filters look ahead to theirs, so that a new chain over the
// same input starts after it; then releases every filter's memory. The input stays just after the last
// byte a filter took. A chain that failed takes nothing more.
void closeDecodeChain(DecodeChain* chain);
