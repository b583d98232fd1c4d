// The TIFF decoder on Windows: the Windows Imaging Component's TIFF decoder over a COM stream whose
// reads go through the kernel.
#include <wincodec.h>

#include <cstring>
#include <new>

#include "filter/result_codes.h"
#include "toolkit/tiff/image_layout.h"
#include "toolkit/tiff/tiff_image.h"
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

// How WIC's pixel formats map onto the rows we deliver.
enum class RowSource { Copy, SwapRedBlue };

struct FormatEntry {
    const GUID* format;
    int32_t bitsPerPixel;
    bool indexed;  // palette from the file; otherwise grey (below 24 bits)
    RowSource source;
};

// WIC reports 1-bit black and white with 1 = white already, the layout we deliver.
const FormatEntry kFormats[] = {
    {&GUID_WICPixelFormatBlackWhite, 1, false, RowSource::Copy},
    {&GUID_WICPixelFormat1bppIndexed, 1, true, RowSource::Copy},
    {&GUID_WICPixelFormat4bppGray, 4, false, RowSource::Copy},
    {&GUID_WICPixelFormat4bppIndexed, 4, true, RowSource::Copy},
    {&GUID_WICPixelFormat8bppGray, 8, false, RowSource::Copy},
    {&GUID_WICPixelFormat8bppIndexed, 8, true, RowSource::Copy},
    {&GUID_WICPixelFormat24bppRGB, 24, false, RowSource::Copy},
    {&GUID_WICPixelFormat24bppBGR, 24, false, RowSource::SwapRedBlue},
};

const FormatEntry* formatEntry(const GUID& format) {
    for (const FormatEntry& entry : kFormats)
        if (IsEqualGUID(*entry.format, format)) return &entry;
    return nullptr;
}

int32_t resultFor(HRESULT failure, int32_t otherwise) {
    return failure == E_OUTOFMEMORY ? ResultNoMemory : otherwise;
}

}  // namespace

struct TiffDecoder {
    IWICImagingFactory* factory = nullptr;
    IStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICPalette* palette = nullptr;
    TiffImage image{};
    RowSource source = RowSource::Copy;
    // WIC holds references to the stream until the decoder goes, so release in reverse order of making.
    ~TiffDecoder() {
        releaseAndClear(palette);
        releaseAndClear(frame);
        releaseAndClear(decoder);
        releaseAndClear(stream);
        releaseAndClear(factory);
    }
};

namespace {

int32_t copyFilePalette(TiffDecoder* decoder) {
    HRESULT status = decoder->factory->CreatePalette(&decoder->palette);
    if (SUCCEEDED(status)) status = decoder->frame->CopyPalette(decoder->palette);
    if (FAILED(status)) return resultFor(status, ResultBadFormat);
    WICColor colours[kMaxPaletteEntries] = {};
    UINT count = 0;
    if (FAILED(decoder->palette->GetColors(kMaxPaletteEntries, colours, &count))) return ResultBadFormat;
    TiffImage* image = &decoder->image;
    const int32_t entries = 1 << image->bitsPerPixel;
    // Entries the file leaves out stay black, as an index beyond the file's map would show.
    for (int32_t i = 0; i < entries; ++i) {
        const WICColor colour = UINT(i) < count ? colours[i] : 0;  // 0xAARRGGBB
        uint8_t* entry = image->palette + i * 4;
        entry[0] = uint8_t(colour);
        entry[1] = uint8_t(colour >> 8);
        entry[2] = uint8_t(colour >> 16);
        entry[3] = 0;
    }
    image->paletteCount = entries;
    return ResultSuccess;
}

int32_t describe(TiffDecoder* decoder) {
    UINT width = 0, height = 0;
    GUID format{};
    if (FAILED(decoder->frame->GetSize(&width, &height)) || FAILED(decoder->frame->GetPixelFormat(&format)))
        return ResultBadFormat;
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return ResultBadFormat;
    const FormatEntry* entry = formatEntry(format);
    if (entry == nullptr) return ResultBadFormat;
    TiffImage* image = &decoder->image;
    image->width = int32_t(width);
    image->height = int32_t(height);
    image->bitsPerPixel = entry->bitsPerPixel;
    decoder->source = entry->source;
    if (entry->bitsPerPixel == 24) return ResultSuccess;
    if (entry->indexed) return copyFilePalette(decoder);
    makeGreyPalette(image);
    return ResultSuccess;
}

int32_t openFrame(TiffDecoder* decoder, KernelStream* stream, const TiffDirectory& directory) {
    // The compression code is not among what WIC reports for a frame; the directory check read it.
    decoder->image.compression = directory.compression;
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

}  // namespace

int32_t openTiffDecoder(KernelStream* stream, const TiffDirectory& directory, TiffDecoder** decoder,
                        TiffImage* image) {
    TiffDecoder* opened = new (std::nothrow) TiffDecoder;
    if (opened == nullptr) return ResultNoMemory;
    const int32_t result = openFrame(opened, stream, directory);
    if (result != ResultSuccess) {
        delete opened;
        return result;
    }
    *image = opened->image;
    *decoder = opened;
    return ResultSuccess;
}

int32_t readTiffRow(TiffDecoder* decoder, int32_t row, uint8_t* out) {
    const TiffImage& image = decoder->image;
    const UINT bytes = rowBytes(image.width, image.bitsPerPixel);
    const WICRect rect = {0, row, image.width, 1};
    const HRESULT status = decoder->frame->CopyPixels(&rect, bytes, bytes, out);
    if (FAILED(status)) return resultFor(status, ResultReadError);
    if (decoder->source == RowSource::SwapRedBlue) {
        for (UINT i = 0; i + 2 < bytes; i += 3) {
            const uint8_t blue = out[i];
            out[i] = out[i + 2];
            out[i + 2] = blue;
        }
    }
    clearRowPadding(out, image.width, image.bitsPerPixel);
    return ResultSuccess;
}

void closeTiffDecoder(TiffDecoder* decoder) { delete decoder; }
