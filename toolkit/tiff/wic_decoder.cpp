// The TIFF decoder on Windows: the Windows Imaging Component's TIFF decoder over a COM stream whose
// reads go through the kernel.
#include <wincodec.h>

#include <cstring>
#include <new>

#include "filter/result_codes.h"
#include "toolkit/tiff/strip_rows.h"
#include "toolkit/tiff/strip_decoder.h"
#include "toolkit/tiff/tiff_image.h"
#include "toolkit/tiff/tile_rows.h"
#include "toolkit/tiff/wic_jpeg_blocks.h"
#include "toolkit/tiff/wic_kernel_istream.h"

// Exported by windowscodecs.dll but missing from mingw's header; it needs no COM initialisation, so the
// companion leaves the host's threads as it found them.
extern "C" HRESULT WINAPI WICCreateImagingFactory_Proxy(UINT sdkVersion, IWICImagingFactory** factory);

namespace {

template <typename Interface>
void releaseAndClear(Interface*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

struct FormatEntry {
    const GUID* format;
    DecodedRows rows;
};

// WIC's pixel formats as decoded-row layouts. It hands over grey as black-is-zero whatever the file's
// photometric, 1-bit black and white with 1 = white.
const FormatEntry kFormats[] = {
    {&GUID_WICPixelFormatBlackWhite, {TiffColour::Grey, 1, 1, false, false}},
    {&GUID_WICPixelFormat2bppGray, {TiffColour::Grey, 2, 1, false, false}},
    {&GUID_WICPixelFormat4bppGray, {TiffColour::Grey, 4, 1, false, false}},
    {&GUID_WICPixelFormat8bppGray, {TiffColour::Grey, 8, 1, false, false}},
    {&GUID_WICPixelFormat16bppGray, {TiffColour::Grey, 16, 1, false, false}},
    {&GUID_WICPixelFormat1bppIndexed, {TiffColour::Palette, 1, 1, false, false}},
    {&GUID_WICPixelFormat2bppIndexed, {TiffColour::Palette, 2, 1, false, false}},
    {&GUID_WICPixelFormat4bppIndexed, {TiffColour::Palette, 4, 1, false, false}},
    {&GUID_WICPixelFormat8bppIndexed, {TiffColour::Palette, 8, 1, false, false}},
    {&GUID_WICPixelFormat24bppRGB, {TiffColour::Rgb, 8, 3, false, false}},
    {&GUID_WICPixelFormat24bppBGR, {TiffColour::Rgb, 8, 3, false, true}},
    {&GUID_WICPixelFormat32bppRGBA, {TiffColour::Rgb, 8, 4, false, false}},
    {&GUID_WICPixelFormat32bppBGRA, {TiffColour::Rgb, 8, 4, false, true}},
    {&GUID_WICPixelFormat32bppPRGBA, {TiffColour::Rgb, 8, 4, false, false}},
    {&GUID_WICPixelFormat32bppPBGRA, {TiffColour::Rgb, 8, 4, false, true}},
    {&GUID_WICPixelFormat48bppRGB, {TiffColour::Rgb, 16, 3, false, false}},
    {&GUID_WICPixelFormat48bppBGR, {TiffColour::Rgb, 16, 3, false, true}},
    {&GUID_WICPixelFormat64bppRGBA, {TiffColour::Rgb, 16, 4, false, false}},
    {&GUID_WICPixelFormat64bppPRGBA, {TiffColour::Rgb, 16, 4, false, false}},
    {&GUID_WICPixelFormat32bppCMYK, {TiffColour::Cmyk, 8, 4, false, false}},
    {&GUID_WICPixelFormat64bppCMYK, {TiffColour::Cmyk, 16, 4, false, false}},
};

const FormatEntry* formatEntry(const GUID& format) {
    for (const FormatEntry& entry : kFormats)
        if (IsEqualGUID(*entry.format, format)) return &entry;
    return nullptr;
}

int32_t resultFor(HRESULT failure, int32_t otherwise) { return failure == E_OUTOFMEMORY ? ResultNoMemory : otherwise; }

}  // namespace

// Where the rows come from: WIC's TIFF frame, or blocks decoded one at a time.
enum class RowSource : uint8_t { Frame, OwnStrips, JpegStrips, JpegTiles };

struct TiffDecoder {
    RowSource source = RowSource::Frame;
    IWICImagingFactory* factory = nullptr;
    IStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    TiffDirectory directory{};
    DecodedRows rows{};
    uint32_t decodedBytes = 0;
    // What WIC does not read as libtiff does comes from the companion's own strip decoder; JPEG's
    // strips and tiles from WIC's JPEG decoder.
    StripSource strips{};
    JpegBlocks jpeg{};
    StripRows stripRows{};
    TileRows tileRows{};
    // WIC holds references to the stream until the decoder goes, so release in reverse order of making.
    ~TiffDecoder() {
        closeStripRows(&stripRows);
        closeTileRows(&tileRows);
        closeJpegBlocks(&jpeg);
        releaseAndClear(frame);
        releaseAndClear(decoder);
        releaseAndClear(stream);
        releaseAndClear(factory);
    }
};

namespace {

// WIC must hand over the samples the directory describes (in either order of red and blue), so that the
// shared conversion sees what libtiff would deliver. 4-bit RGB comes as 8-bit, each sample times 17: the
// rule's own scale.
bool formatMatches(const DecodedRows& wic, const DecodedRows& expected) {
    const bool fourBitRgb = expected.colour == TiffColour::Rgb && expected.bitsPerSample == 4;
    return wic.colour == expected.colour && wic.samplesPerPixel == expected.samplesPerPixel &&
           (wic.bitsPerSample == expected.bitsPerSample || (fourBitRgb && wic.bitsPerSample == 8));
}

int32_t describe(TiffDecoder* decoder) {
    UINT width = 0, height = 0;
    GUID format{};
    if (FAILED(decoder->frame->GetSize(&width, &height)) || FAILED(decoder->frame->GetPixelFormat(&format)))
        return ResultBadFormat;
    const TiffDirectory& d = decoder->directory;
    if (width != d.width || height != d.height) return ResultBadFormat;
    const FormatEntry* entry = formatEntry(format);
    if (entry == nullptr) return ResultBadFormat;
    if (!formatMatches(entry->rows, expectedRows(d))) return ResultBadFormat;
    decoder->rows = entry->rows;
    decoder->decodedBytes = uint32_t(decodedRowBytes(entry->rows, d.width));
    return ResultSuccess;
}

int32_t openFrame(TiffDecoder* decoder, KernelStream* stream) {
    HRESULT status = WICCreateImagingFactory_Proxy(WINCODEC_SDK_VERSION, &decoder->factory);
    if (FAILED(status)) return resultFor(status, ResultBadFormat);
    decoder->stream = createKernelIStream(stream);
    if (decoder->stream == nullptr) return ResultNoMemory;
    status = decoder->factory->CreateDecoder(GUID_ContainerFormatTiff, nullptr, &decoder->decoder);
    if (SUCCEEDED(status)) status = decoder->decoder->Initialize(decoder->stream, WICDecodeMetadataCacheOnDemand);
    if (SUCCEEDED(status)) status = decoder->decoder->GetFrame(0, &decoder->frame);
    if (FAILED(status)) return resultFor(status, ResultBadFormat);
    return describe(decoder);
}

// WIC's TIFF decoder does not read JPEG in TIFF, but its JPEG decoder reads each block's stream. (Tiles
// whose samples are stored apart never get here: the directory check refuses them.)
int32_t openJpeg(TiffDecoder* decoder, KernelStream* stream) {
    const TiffDirectory& d = decoder->directory;
    const HRESULT status = WICCreateImagingFactory_Proxy(WINCODEC_SDK_VERSION, &decoder->factory);
    if (FAILED(status)) return resultFor(status, ResultBadFormat);
    decoder->rows = expectedRows(d);
    const int32_t opened = openJpegBlocks(&decoder->jpeg, stream, d, decoder->factory);
    if (opened != ResultSuccess) return opened == ResultReadError ? ResultBadFormat : opened;
    decoder->source = d.tiled ? RowSource::JpegTiles : RowSource::JpegStrips;
    if (d.tiled) return openTileRows(&decoder->tileRows, d, decodeJpegBlock, &decoder->jpeg);
    return openStripRows(&decoder->stripRows, d, decodeJpegBlock, &decoder->jpeg);
}

int32_t open(TiffDecoder* decoder, KernelStream* stream) {
    const TiffDirectory& d = decoder->directory;
    if (d.compression == 7) return openJpeg(decoder, stream);
    // Our own strip decoder stands in where WIC does not read as libtiff.
    if (!readByOwnStripsOnWindows(d)) return openFrame(decoder, stream);
    if (!stripDecoderReads(d.compression)) return ResultBadFormat;
    decoder->source = RowSource::OwnStrips;
    decoder->rows = expectedRows(d);
    decoder->strips = StripSource{stream, d};
    return openStripRows(&decoder->stripRows, d, decodeStrip, &decoder->strips);
}

}  // namespace

int32_t openTiffDecoder(KernelStream* stream, const TiffDirectory& directory, TiffDecoder** decoder,
                        DecodedRows* rows) {
    TiffDecoder* opened = new (std::nothrow) TiffDecoder;
    if (opened == nullptr) return ResultNoMemory;
    opened->directory = directory;
    const int32_t result = open(opened, stream);
    if (result != ResultSuccess) {
        delete opened;
        return result;
    }
    *decoder = opened;
    *rows = opened->rows;
    return ResultSuccess;
}

int32_t readTiffRow(TiffDecoder* decoder, int32_t row, uint8_t* out) {
    if (decoder->source == RowSource::OwnStrips || decoder->source == RowSource::JpegStrips)
        return readStripRow(&decoder->stripRows, uint32_t(row), out);
    if (decoder->source == RowSource::JpegTiles) return readTileRow(&decoder->tileRows, uint32_t(row), out);
    const WICRect rect = {0, row, int32_t(decoder->directory.width), 1};
    const HRESULT status = decoder->frame->CopyPixels(&rect, decoder->decodedBytes, decoder->decodedBytes, out);
    return FAILED(status) ? resultFor(status, ResultReadError) : ResultSuccess;
}

void closeTiffDecoder(TiffDecoder* decoder) { delete decoder; }
