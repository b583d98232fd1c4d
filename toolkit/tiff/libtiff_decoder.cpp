// The TIFF decoder off Windows: libtiff over the kernel stream, through TIFFClientOpen's hooks.
#include <tiffio.h>

#include <cstring>
#include <new>

#include "filter/result_codes.h"
#include "toolkit/tiff/image_layout.h"
#include "toolkit/tiff/tiff_compression.h"
#include "toolkit/tiff/tiff_image.h"

struct TiffDecoder {
    TIFF* tiff = nullptr;
    TiffImage image{};
    bool tiled = false;
    bool invertGrey = false;  // MinIsWhite: delivered as black-is-zero like every other grey image
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    uint8_t* tile = nullptr;      // one decoded tile
    uint8_t* tileBand = nullptr;  // one row of tiles, as whole image rows
    int64_t bandTop = -1;         // the first image row the band holds
    ~TiffDecoder() {
        delete[] tile;
        delete[] tileBand;
        if (tiff != nullptr) TIFFClose(tiff);
    }
};

namespace {

// Memory libtiff may take for one buffer: the bound the directory check holds every strip and tile to.
constexpr tmsize_t kMaxSingleAllocation = tmsize_t(kMaxBlockBytes);

KernelStream* streamOf(thandle_t handle) { return static_cast<KernelStream*>(handle); }

tmsize_t readHook(thandle_t handle, void* into, tmsize_t count) {
    if (count < 0) return -1;
    const uint32_t wanted = uint64_t(count) > UINT32_MAX ? UINT32_MAX : uint32_t(count);
    return tmsize_t(readKernelStream(streamOf(handle), into, wanted));
}

tmsize_t writeHook(thandle_t, void*, tmsize_t) { return -1; }

toff_t seekHook(thandle_t handle, toff_t offset, int whence) {
    KernelStream* stream = streamOf(handle);
    uint64_t target = offset;
    if (whence == SEEK_CUR) target = stream->position + offset;
    if (whence == SEEK_END) target = stream->size + offset;
    if (!seekKernelStream(stream, target)) return toff_t(-1);
    return stream->position;
}

// The file belongs to the caller, who closes it.
int closeHook(thandle_t) { return 0; }

toff_t sizeHook(thandle_t handle) { return streamOf(handle)->size; }

int noMapping(thandle_t, void**, toff_t*) { return 0; }
void noUnmapping(thandle_t, void*, toff_t) {}

// The companion reports by result code alone; libtiff's messages would only reach the host's stderr.
int quietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* openQuietly(KernelStream* stream) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, quietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quietHandler, nullptr);
    // "m": no memory mapping, every byte comes through the kernel.
    TIFF* tiff = TIFFClientOpenExt("ZPTIF80N", "rm", stream, readHook, writeHook, seekHook, closeHook, sizeHook,
                                   noMapping, noUnmapping, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

// Palettes whose entries all fit in 8 bits were written by tools that got the 16-bit scale wrong.
bool paletteIsEightBit(const uint16_t* red, const uint16_t* green, const uint16_t* blue, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (red[i] > 255 || green[i] > 255 || blue[i] > 255) return false;
    return true;
}

bool copyColourMap(TIFF* tiff, TiffImage* image) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue)) return false;
    const int32_t count = 1 << image->bitsPerPixel;
    const int shift = paletteIsEightBit(red, green, blue, count) ? 0 : 8;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* entry = image->palette + i * 4;
        entry[0] = uint8_t(blue[i] >> shift);
        entry[1] = uint8_t(green[i] >> shift);
        entry[2] = uint8_t(red[i] >> shift);
        entry[3] = 0;
    }
    image->paletteCount = count;
    return true;
}

// Tiled files: tile columns must start on whole bytes (tile widths are multiples of 16 by the format's
// rule) and one row of tiles must fit the memory bound, since we decode a whole row of tiles at a time.
bool tileGeometryFits(const TiffDecoder* decoder) {
    const TiffImage& image = decoder->image;
    const uint64_t limit = uint64_t(kMaxSingleAllocation);
    if (decoder->tileWidth == 0 || decoder->tileWidth % 16 != 0) return false;
    if (decoder->tileLength == 0 || decoder->tileLength > limit) return false;
    const uint64_t tileRowBytes = uint64_t(decoder->tileWidth) * uint32_t(image.bitsPerPixel) / 8;
    const uint64_t tileBytes = uint64_t(TIFFTileSize64(decoder->tiff));
    const uint64_t bandBytes = uint64_t(rowBytes(image.width, image.bitsPerPixel)) * decoder->tileLength;
    return tileBytes == tileRowBytes * decoder->tileLength && tileBytes <= limit && bandBytes <= limit;
}

// Accepts exactly the layouts we deliver unchanged or with a grey inversion.
int32_t describe(TiffDecoder* decoder) {
    TIFF* tiff = decoder->tiff;
    TiffImage* image = &decoder->image;
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, photometric = 0, compression = 1;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) return ResultBadFormat;
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return ResultBadFormat;
    if (compressionName(compression) == nullptr) return ResultBadFormat;
    if (samples > 1 && planar != PLANARCONFIG_CONTIG) return ResultBadFormat;

    image->width = int32_t(width);
    image->height = int32_t(height);
    image->compression = compression;
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    if (grey && samples == 1 && (bits == 1 || bits == 4 || bits == 8)) {
        image->bitsPerPixel = bits;
        makeGreyPalette(image);
        decoder->invertGrey = photometric == PHOTOMETRIC_MINISWHITE;
    } else if (photometric == PHOTOMETRIC_PALETTE && samples == 1 && (bits == 1 || bits == 4 || bits == 8)) {
        image->bitsPerPixel = bits;
        if (!copyColourMap(tiff, image)) return ResultBadFormat;
    } else if (photometric == PHOTOMETRIC_RGB && samples == 3 && bits == 8) {
        image->bitsPerPixel = 24;
        image->paletteCount = 0;
    } else {
        return ResultBadFormat;
    }
    uint32_t imageSize = 0;
    if (!paddedImageSize(image->width, image->height, image->bitsPerPixel, &imageSize)) return ResultBadFormat;

    decoder->tiled = TIFFIsTiled(tiff) != 0;
    if (decoder->tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &decoder->tileWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &decoder->tileLength);
        if (!tileGeometryFits(decoder)) return ResultBadFormat;
    } else if (TIFFScanlineSize64(tiff) != uint64_t(rowBytes(image->width, image->bitsPerPixel))) {
        return ResultBadFormat;
    }
    return ResultSuccess;
}

// Decodes one row of tiles into whole image rows, which rows are then handed out of.
int32_t fillTileBand(TiffDecoder* decoder, uint32_t top) {
    const TiffImage& image = decoder->image;
    const uint64_t tileRowBytes = uint64_t(decoder->tileWidth) * uint32_t(image.bitsPerPixel) / 8;
    const uint64_t tileBytes = tileRowBytes * decoder->tileLength;
    const uint64_t bandRowBytes = rowBytes(image.width, image.bitsPerPixel);
    if (decoder->tile == nullptr) {
        decoder->tile = new (std::nothrow) uint8_t[size_t(tileBytes)];
        decoder->tileBand = new (std::nothrow) uint8_t[size_t(bandRowBytes * decoder->tileLength)];
        if (decoder->tile == nullptr || decoder->tileBand == nullptr) return ResultNoMemory;
    }
    for (uint32_t left = 0; left < uint32_t(image.width); left += decoder->tileWidth) {
        if (TIFFReadTile(decoder->tiff, decoder->tile, left, top, 0, 0) < 0) return ResultReadError;
        const uint64_t offset = uint64_t(left) * uint32_t(image.bitsPerPixel) / 8;
        const uint64_t take = bandRowBytes - offset < tileRowBytes ? bandRowBytes - offset : tileRowBytes;
        for (uint32_t y = 0; y < decoder->tileLength; ++y)
            std::memcpy(decoder->tileBand + y * bandRowBytes + offset, decoder->tile + y * tileRowBytes, size_t(take));
    }
    decoder->bandTop = top;
    return ResultSuccess;
}

int32_t readTiledRow(TiffDecoder* decoder, uint32_t row, uint8_t* out) {
    const uint32_t top = row - row % decoder->tileLength;
    if (decoder->bandTop != int64_t(top)) {
        const int32_t filled = fillTileBand(decoder, top);
        if (filled != ResultSuccess) return filled;
    }
    const uint32_t bytes = rowBytes(decoder->image.width, decoder->image.bitsPerPixel);
    std::memcpy(out, decoder->tileBand + uint64_t(row - top) * bytes, bytes);
    return ResultSuccess;
}

}  // namespace

int32_t openTiffDecoder(KernelStream* stream, const TiffDirectory&, TiffDecoder** decoder, TiffImage* image) {
    TiffDecoder* opened = new (std::nothrow) TiffDecoder;
    if (opened == nullptr) return ResultNoMemory;
    opened->tiff = openQuietly(stream);
    const int32_t result = opened->tiff == nullptr ? ResultBadFormat : describe(opened);
    if (result != ResultSuccess) {
        delete opened;
        return result;
    }
    *image = opened->image;
    *decoder = opened;
    return ResultSuccess;
}

int32_t readTiffRow(TiffDecoder* decoder, int32_t row, uint8_t* out) {
    if (decoder->tiled) {
        const int32_t result = readTiledRow(decoder, uint32_t(row), out);
        if (result != ResultSuccess) return result;
    } else if (TIFFReadScanline(decoder->tiff, out, uint32_t(row), 0) < 0) {
        return ResultReadError;
    }
    const TiffImage& image = decoder->image;
    if (decoder->invertGrey) {
        const uint32_t bytes = rowBytes(image.width, image.bitsPerPixel);
        for (uint32_t i = 0; i < bytes; ++i) out[i] = uint8_t(~out[i]);
    }
    clearRowPadding(out, image.width, image.bitsPerPixel);
    return ResultSuccess;
}

void closeTiffDecoder(TiffDecoder* decoder) { delete decoder; }
