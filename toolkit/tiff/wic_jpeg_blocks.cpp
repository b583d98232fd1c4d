// JPEG strips and tiles through WIC's JPEG decoder.
#include "toolkit/tiff/wic_jpeg_blocks.h"

#include <shlwapi.h>

#include <cstring>
#include <memory>
#include <new>

#include "filter/result_codes.h"

namespace {

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;

// An Adobe segment says which colour transform a stream's three components carry: 1 for YCbCr, 0 for
// none. Without it the decoder guesses YCbCr from the component identifiers libtiff writes for either
// photometric, and would colour-convert an RGB stream. Other streams go without it: one component is
// grey either way, and four with it would be taken as Adobe's inverted CMYK.
constexpr uint8_t kAdobeSegment[] = {kMarker, 0xEE, 0, 14, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0};
constexpr size_t kAdobeTransformAt = sizeof kAdobeSegment - 1;

bool startsWith(const uint8_t* bytes, uint32_t count, uint8_t marker) {
    return count >= 2 && bytes[0] == kMarker && bytes[1] == marker;
}

template <typename Interface>
struct ComGuard {
    Interface* object = nullptr;
    ~ComGuard() {
        if (object != nullptr) object->Release();
    }
};

// The samples each block's stream holds per pixel.
uint32_t blockSamples(const TiffDirectory& d) { return d.separatePlanes ? 1 : d.samplesPerPixel; }

// The stream the decoder reads: SOI, the Adobe segment for three components, the tables' segments, the
// block's segments.
std::unique_ptr<uint8_t[]> joinedStream(const JpegBlocks& blocks, const uint8_t* block, uint32_t blockBytes,
                                        uint32_t* joinedBytes) {
    const uint8_t* tables = blocks.tables;
    uint32_t tablesBytes = blocks.tablesBytes;
    if (startsWith(tables, tablesBytes, kStartOfImage)) {
        tables += 2;
        tablesBytes -= 2;
    }
    if (startsWith(block, blockBytes, kStartOfImage)) {
        block += 2;
        blockBytes -= 2;
    }
    const size_t adobeBytes = blockSamples(blocks.directory) == 3 ? sizeof kAdobeSegment : 0;
    const uint64_t total = 2 + adobeBytes + uint64_t(tablesBytes) + blockBytes;
    std::unique_ptr<uint8_t[]> joined(new (std::nothrow) uint8_t[size_t(total)]);
    if (joined == nullptr) return nullptr;
    uint8_t* at = joined.get();
    *at++ = kMarker;
    *at++ = kStartOfImage;
    if (adobeBytes > 0) {
        std::memcpy(at, kAdobeSegment, adobeBytes);
        at[kAdobeTransformAt] = blocks.directory.photometric == 6 ? 1 : 0;
        at += adobeBytes;
    }
    if (tablesBytes > 0) std::memcpy(at, tables, tablesBytes);
    at += tablesBytes;
    std::memcpy(at, block, blockBytes);
    *joinedBytes = uint32_t(total);
    return joined;
}

// The frame's rows as the block's rows: its width exactly, and at least the rows asked for (a strip at the
// image's foot may have been coded at the full strip height, which libtiff accepts); grey or three colour
// samples (delivered red first), or four as stored.
int32_t copyFrame(IWICBitmapFrameDecode* frame, uint32_t blockWidth, uint32_t samples, uint8_t* out, uint64_t bytes,
                  bool tallerAllowed) {
    UINT width = 0, height = 0;
    GUID format{};
    if (FAILED(frame->GetSize(&width, &height)) || FAILED(frame->GetPixelFormat(&format))) return ResultReadError;
    const GUID& wanted = samples == 1   ? GUID_WICPixelFormat8bppGray
                         : samples == 3 ? GUID_WICPixelFormat24bppBGR
                                        : GUID_WICPixelFormat32bppCMYK;
    if (samples < 1 || samples > 4 || samples == 2 || !IsEqualGUID(format, wanted)) return ResultReadError;
    const uint64_t rowBytes = uint64_t(blockWidth) * samples;
    const uint64_t rows = bytes / rowBytes;
    if (width != blockWidth || height < rows || (height > rows && !tallerAllowed)) return ResultReadError;
    const WICRect rect = {0, 0, int32_t(width), int32_t(rows)};
    if (FAILED(frame->CopyPixels(&rect, UINT(rowBytes), UINT(bytes), out))) return ResultReadError;
    if (samples == 3)
        for (uint64_t i = 0; i + 2 < bytes; i += 3) {
            const uint8_t blue = out[i];
            out[i] = out[i + 2];
            out[i + 2] = blue;
        }
    return ResultSuccess;
}

}  // namespace

int32_t openJpegBlocks(JpegBlocks* blocks, KernelStream* stream, const TiffDirectory& directory,
                       IWICImagingFactory* factory) {
    *blocks = JpegBlocks{stream, directory, factory, nullptr, 0};
    if (directory.jpegTablesBytes == 0) return ResultSuccess;
    uint32_t bytes = directory.jpegTablesBytes;
    blocks->tables = new (std::nothrow) uint8_t[bytes];
    if (blocks->tables == nullptr) return ResultNoMemory;
    if (!seekKernelStream(stream, directory.jpegTablesAt) || readKernelStream(stream, blocks->tables, bytes) != bytes)
        return ResultReadError;
    if (bytes >= 2 && blocks->tables[bytes - 2] == kMarker && blocks->tables[bytes - 1] == kEndOfImage) bytes -= 2;
    blocks->tablesBytes = bytes;
    return ResultSuccess;
}

int32_t decodeJpegBlock(void* context, uint32_t block, uint8_t* out, uint64_t bytes) {
    const JpegBlocks& blocks = *static_cast<const JpegBlocks*>(context);
    const TiffDirectory& d = blocks.directory;
    uint32_t offset = 0, stored = 0;
    if (!blockLocation(blocks.stream, d, block, &offset, &stored)) return ResultReadError;
    // The directory check holds every stored block to kMaxBlockBytes.
    std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[stored]);
    if (raw == nullptr) return ResultNoMemory;
    if (!seekKernelStream(blocks.stream, offset) || readKernelStream(blocks.stream, raw.get(), stored) != stored)
        return ResultReadError;
    uint32_t joinedBytes = 0;
    const std::unique_ptr<uint8_t[]> joined = joinedStream(blocks, raw.get(), stored, &joinedBytes);
    if (joined == nullptr) return ResultNoMemory;
    raw.reset();

    ComGuard<IStream> memory;
    memory.object = SHCreateMemStream(joined.get(), joinedBytes);
    if (memory.object == nullptr) return ResultNoMemory;
    ComGuard<IWICBitmapDecoder> decoder;
    ComGuard<IWICBitmapFrameDecode> frame;
    HRESULT status = blocks.factory->CreateDecoder(GUID_ContainerFormatJpeg, nullptr, &decoder.object);
    if (status == E_OUTOFMEMORY) return ResultNoMemory;
    if (SUCCEEDED(status)) status = decoder.object->Initialize(memory.object, WICDecodeMetadataCacheOnDemand);
    if (SUCCEEDED(status)) status = decoder.object->GetFrame(0, &frame.object);
    if (FAILED(status)) return status == E_OUTOFMEMORY ? ResultNoMemory : ResultReadError;

    const uint32_t samples = blockSamples(d);
    const uint32_t blockWidth = d.tiled ? d.tileWidth : d.width;
    const uint32_t stripsPerPlane = d.tiled ? 0 : (d.height + d.rowsPerStrip - 1) / d.rowsPerStrip;
    const bool lastStripOfPlane = !d.tiled && block % stripsPerPlane == stripsPerPlane - 1;
    return copyFrame(frame.object, blockWidth, samples, out, bytes, lastStripOfPlane);
}

void closeJpegBlocks(JpegBlocks* blocks) {
    delete[] blocks->tables;
    blocks->tables = nullptr;
}
