// The image's samples, one row at a time, from its data sources as the plan describes them: one stream
// through its filters, or a procedure's chunks (hex digits, bytes, or bytes through filters made anew for
// each chunk), and for several sources one unit of each in turn. Each source holds one chunk at most.
#pragma once

#include <cstdint>

#include "psfilters/byte_input.h"
#include "psfilters/decode_chain.h"
#include "psimage/image_plan.h"

struct SourceState {
    const SourcePlan* plan;
    ByteInput* input;    // the file input, or ownInput
    ByteInput ownInput;  // a held string, or the file opened again at a string's offset
    uint64_t* left;      // what input may still give: the reader's count for the file, or ownLeft
    uint64_t ownLeft;
    int32_t ownFile;      // kernel handle of a file opened again, -1 for none
    DecodeChain* chain;   // a stream's filters (or a chunk's persistent ones)
    uint8_t* chunk;       // Chunks: one chunk
    uint32_t chunkBytes;  // what one call reads
    uint32_t chunkUsed;
    uint32_t chunkFilled;
    uint64_t stringLeft;  // HeldString without filters: bytes of the string not yet given
};

struct SampleReader {
    const ImagePlan* plan;
    int32_t sourceCount;
    SourceState sources[kMaxComponents];
    uint32_t planeRowBytes;  // bytes of one row of one source
    uint64_t fileBytesLeft;  // bytes of the file the image's data may take (to a binary header's section end)
};

// Opens every source over fileInput (positioned on the image's data). fileName opens the file again for
// strings read from their place in the file; heldBytes are the bytes the plan's held strings lie in;
// fileBytesLeft the bytes of fileInput that may be read as the image's data, or UINT64_MAX.
// ResultSuccess, ResultNoMemory, ResultBadFormat, ResultOpenError, ResultReadError; closeSampleReader
// releases what was opened on every path.
int32_t openSampleReader(SampleReader* reader, const ImagePlan* plan, ByteInput* fileInput, const char* fileName,
                         const uint8_t* heldBytes, uint64_t fileBytesLeft);
// One row: with one source its interleaved samples, with several one plane row after another (each
// planeRowBytes). ResultSuccess, or ResultReadError for data that end or are damaged.
int32_t readSampleRow(SampleReader* reader, uint8_t* row);
void closeSampleReader(SampleReader* reader);
