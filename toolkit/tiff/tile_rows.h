// Rows out of decoded tiles: one row of tiles (a band) is decoded at a time into whole image rows, which
// rows are then handed out of. Tiles hold their samples together; the tiles come from a tile decoder:
// libtiff's, or WIC's JPEG decoder on Windows.
#pragma once

#include <cstdint>

#include "toolkit/tiff/first_directory.h"
#include "toolkit/tiff/strip_rows.h"

struct TileRows {
    TiffDirectory directory;
    StripDecoder decode;  // here: tile index into its tileLength rows of tileWidth pixels
    void* context;
    uint64_t tileRowBytes;  // one row of one tile
    uint64_t bandRowBytes;  // one image row
    uint8_t* tile;
    uint8_t* band;
    int64_t bandTop;  // the first image row the band holds, -1 for none
};

// ResultSuccess, ResultNoMemory, or ResultBadFormat when a band would pass kMaxBlockBytes; release with
// closeTileRows on every path.
int32_t openTileRows(TileRows* rows, const TiffDirectory& directory, StripDecoder decode, void* context);
int32_t readTileRow(TileRows* rows, uint32_t row, uint8_t* out);
void closeTileRows(TileRows* rows);
