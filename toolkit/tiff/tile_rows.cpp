// Rows out of bands of decoded tiles.
#include "toolkit/tiff/tile_rows.h"

#include <cstring>
#include <new>

#include "filter/result_codes.h"

namespace {

// Tile widths are multiples of 16, so every tile column starts on a whole byte.
int32_t fillBand(TileRows* rows, uint32_t top) {
    const TiffDirectory& d = rows->directory;
    const uint32_t pixelBits = uint32_t(d.bitsPerSample) * d.samplesPerPixel;
    // Rounded up to include a partly used last column: width 100 with tiles 32 wide gives 4.
    const uint32_t across = (d.width + d.tileWidth - 1) / d.tileWidth;
    const uint64_t tileBytes = rows->tileRowBytes * d.tileLength;
    // The band is overwritten tile by tile, so it counts as empty until every column has been
    // decoded.
    rows->bandTop = -1;
    for (uint32_t column = 0; column < across; ++column) {
        // Tiles are numbered row by row: for top 64, tiles 32 long and 4 across, column 1 is tile
        // 2 * 4 + 1 = 9.
        const uint32_t index = top / d.tileLength * across + column;
        const int32_t decoded = rows->decode(rows->context, index, rows->tile, tileBytes);
        if (decoded != ResultSuccess) return decoded;
        const uint64_t offset = uint64_t(column) * d.tileWidth * pixelBits / 8;
        const uint64_t left = rows->bandRowBytes - offset;
        // Drops the padding right of the image: at 8 bits and width 100, column 3 starts at byte
        // 96 and only 4 of its 32 bytes are copied.
        const uint64_t take = left < rows->tileRowBytes ? left : rows->tileRowBytes;
        // Copies the full tile length even in the last band, where rows may lie below the image;
        // the band buffer has room for them.
        for (uint32_t y = 0; y < d.tileLength; ++y)
            std::memcpy(rows->band + y * rows->bandRowBytes + offset, rows->tile + y * rows->tileRowBytes,
                        size_t(take));
    }
    rows->bandTop = top;
    return ResultSuccess;
}

}  // namespace

int32_t openTileRows(TileRows* rows, const TiffDirectory& d, StripDecoder decode, void* context) {
    const uint32_t pixelBits = uint32_t(d.bitsPerSample) * d.samplesPerPixel;
    const uint64_t tileRowBytes = (uint64_t(d.tileWidth) * pixelBits + 7) / 8;
    const uint64_t bandRowBytes = (uint64_t(d.width) * pixelBits + 7) / 8;
    *rows = TileRows{d, decode, context, tileRowBytes, bandRowBytes, nullptr, nullptr, -1};
    // Tested before allocating, while both pointers are still null, so closeTileRows has nothing
    // to free after this refusal.
    if (bandRowBytes * d.tileLength > kMaxBlockBytes) return ResultBadFormat;
    rows->tile = new (std::nothrow) uint8_t[size_t(tileRowBytes * d.tileLength)];
    rows->band = new (std::nothrow) uint8_t[size_t(bandRowBytes * d.tileLength)];
    // If just one allocation succeeded, it stays in rows for closeTileRows to release.
    return rows->tile == nullptr || rows->band == nullptr ? ResultNoMemory : ResultSuccess;
}

int32_t readTileRow(TileRows* rows, uint32_t row, uint8_t* out) {
    // Rounds down to the band's first row: row 70 with tiles 32 long gives 64.
    const uint32_t top = row - row % rows->directory.tileLength;
    // Rows of the held band need only a copy; going back to an earlier band decodes it again.
    if (rows->bandTop != int64_t(top)) {
        const int32_t filled = fillBand(rows, top);
        if (filled != ResultSuccess) return filled;
    }
    std::memcpy(out, rows->band + uint64_t(row - top) * rows->bandRowBytes, size_t(rows->bandRowBytes));
    return ResultSuccess;
}

// Nulling both pointers lets it be called again, or on a zeroed TileRows that was never opened.
void closeTileRows(TileRows* rows) {
    delete[] rows->tile;
    delete[] rows->band;
    rows->tile = rows->band = nullptr;
}
