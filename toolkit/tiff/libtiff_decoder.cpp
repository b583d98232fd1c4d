// The TIFF decoder off Windows: libtiff over the kernel stream, through TIFFClientOpen's hooks.
#include <tiffio.h>

#include <cstring>
#include <new>

#include "filter/result_codes.h"
#include "toolkit/tiff/strip_decoder.h"
#include "toolkit/tiff/strip_rows.h"
#include "toolkit/tiff/tiff_image.h"
#include "toolkit/tiff/tile_rows.h"

struct TiffDecoder {
    TIFF* tiff = nullptr;
    KernelStream* stream = nullptr;
    TiffDirectory directory{};
    uint64_t decodedBytes = 0;  // one decoded row
    StripRows strips{};         // strips, whole, of every image that is not tiled
    TileRows tiles{};           // bands of tiles of a tiled one
    StripSource ownStrips{};    // Deflate strips, which our own strip decoder reads
    ~TiffDecoder() {
        closeStripRows(&strips);
        closeTileRows(&tiles);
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
    // "m": no memory mapping, every byte comes through the kernel. "c": no strip chopping, which would
    // cut a single uncompressed strip into strips of about 8 KiB, whereas the rows are read strip by strip
    // as the directory lists them.
    TIFF* tiff = TIFFClientOpenExt("ZPTIF80N", "rmc", stream, readHook, writeHook, seekHook, closeHook, sizeHook,
                                   noMapping, noUnmapping, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

// libtiff reads the same directory the shared check passed; where it sees the layout otherwise (its own
// defaults or repairs), the file is refused rather than read two ways.
bool agreesWithDirectory(TiffDecoder* decoder) {
    TIFF* tiff = decoder->tiff;
    const TiffDirectory& d = decoder->directory;
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, compression = 1;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    return width == d.width && height == d.height && bits == d.bitsPerSample && samples == d.samplesPerPixel &&
           compression == d.compression && (TIFFIsTiled(tiff) != 0) == d.tiled;
}

// Tiles are decoded a row of tiles at a time, which must fit the memory bound too.
bool tileGeometryFits(TiffDecoder* decoder) {
    const TiffDirectory& d = decoder->directory;
    const uint64_t tileRowBytes = (uint64_t(d.tileWidth) * d.bitsPerSample * d.samplesPerPixel + 7) / 8;
    const uint64_t tileBytes = uint64_t(TIFFTileSize64(decoder->tiff));
    return tileBytes == tileRowBytes * d.tileLength && decoder->decodedBytes * d.tileLength <= kMaxBlockBytes;
}

// Whole strips, as the Windows decoder reads them: a strip whose data is damaged anywhere gives none of
// its rows on either target.
int32_t decodeWholeStrip(void* context, uint32_t strip, uint8_t* out, uint64_t bytes) {
    TIFF* tiff = static_cast<TiffDecoder*>(context)->tiff;
    // libtiff's Deflate codec may report a damaged strip whole without writing all of it; what it leaves
    // is zeros, never the memory's earlier contents.
    std::memset(out, 0, size_t(bytes));
    const tmsize_t got = TIFFReadEncodedStrip(tiff, strip, out, tmsize_t(bytes));
    return got >= 0 && uint64_t(got) >= bytes ? ResultSuccess : ResultReadError;
}

int32_t decodeWholeTile(void* context, uint32_t tile, uint8_t* out, uint64_t bytes) {
    std::memset(out, 0, size_t(bytes));  // as for strips
    return TIFFReadEncodedTile(static_cast<TiffDecoder*>(context)->tiff, tile, out, tmsize_t(bytes)) < 0
               ? ResultReadError
               : ResultSuccess;
}

int32_t prepare(TiffDecoder* decoder) {
    TIFF* tiff = decoder->tiff;
    const TiffDirectory& d = decoder->directory;
    if (!agreesWithDirectory(decoder)) return ResultBadFormat;
    // JPEG's YCbCr comes out of its codec as RGB.
    if (d.photometric == PHOTOMETRIC_YCBCR && !TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
        return ResultBadFormat;
    decoder->decodedBytes = decodedRowBytes(expectedRows(d), d.width);
    if (d.tiled)
        return tileGeometryFits(decoder) ? openTileRows(&decoder->tiles, d, decodeWholeTile, decoder) : ResultBadFormat;
    const uint32_t samplesPerPlane = d.separatePlanes ? 1 : d.samplesPerPixel;
    if ((uint64_t(d.width) * d.bitsPerSample * samplesPerPlane + 7) / 8 != uint64_t(TIFFScanlineSize64(tiff)))
        return ResultBadFormat;
    // libtiff's Deflate codec hands a damaged strip over whole with bytes it did not decode; our own
    // decoder, the one Windows uses, decodes what the stream holds, so both targets agree.
    if (d.compression == 8 || d.compression == 32946) {
        decoder->ownStrips = StripSource{decoder->stream, d};
        return openStripRows(&decoder->strips, d, decodeStrip, &decoder->ownStrips);
    }
    return openStripRows(&decoder->strips, d, decodeWholeStrip, decoder);
}

}  // namespace

int32_t openTiffDecoder(KernelStream* stream, const TiffDirectory& directory, TiffDecoder** decoder,
                        DecodedRows* rows) {
    TiffDecoder* opened = new (std::nothrow) TiffDecoder;
    if (opened == nullptr) return ResultNoMemory;
    opened->directory = directory;
    opened->stream = stream;
    opened->tiff = openQuietly(stream);
    const int32_t result = opened->tiff == nullptr ? ResultBadFormat : prepare(opened);
    if (result != ResultSuccess) {
        delete opened;
        return result;
    }
    *decoder = opened;
    *rows = expectedRows(directory);
    return ResultSuccess;
}

int32_t readTiffRow(TiffDecoder* decoder, int32_t row, uint8_t* out) {
    if (decoder->directory.tiled) return readTileRow(&decoder->tiles, uint32_t(row), out);
    return readStripRow(&decoder->strips, uint32_t(row), out);
}

void closeTiffDecoder(TiffDecoder* decoder) { delete decoder; }
