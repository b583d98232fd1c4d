// JPEG-compressed strips and tiles on Windows, whose TIFF decoder there does not read them: each block is
// handed to the platform's own JPEG decoder as the stream libtiff hands its codec, the JPEGTables stream
// without its EOI marker followed by the block's stream without its SOI marker.
#pragma once

#include <wincodec.h>

#include <cstdint>

#include "toolkit/tiff/first_directory.h"
#include "toolkit/tiff/kernel_stream.h"

struct JpegBlocks {
    KernelStream* stream;
    TiffDirectory directory;
    IWICImagingFactory* factory;  // the caller's; it outlives the blocks
    uint8_t* tables;              // the tables stream without its EOI, or null
    uint32_t tablesBytes;
};

// ResultSuccess, ResultNoMemory, or ResultReadError when the tables cannot be read; release with
// closeJpegBlocks on every path.
int32_t openJpegBlocks(JpegBlocks* blocks, KernelStream* stream, const TiffDirectory& directory,
                       IWICImagingFactory* factory);
// A StripDecoder over JpegBlocks: block index (strips or tiles, counted over every plane) into out, which
// holds bytes bytes of whole rows of the block's width. YCbCr comes out as RGB, as libtiff's codec gives it;
// the samples of any other photometric come out as the stream holds them.
int32_t decodeJpegBlock(void* blocks, uint32_t block, uint8_t* out, uint64_t bytes);
void closeJpegBlocks(JpegBlocks* blocks);
