// ZPTIF80N's two entry points: describe a TIFF file behind a handle the host opened, and load one by
// name, handing the host one row at a time. Every byte comes through the kernel on the calling thread.
#include <cstring>
#include <memory>
#include <new>

#include "filter/host_records.h"
#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "toolkit/tiff/decoded_rows.h"
#include "toolkit/tiff/first_directory.h"
#include "toolkit/tiff/image_description.h"
#include "toolkit/tiff/image_layout.h"
#include "toolkit/tiff/kernel_stream.h"
#include "toolkit/tiff/tiff_compression.h"
#include "toolkit/tiff/tiff_image.h"

namespace {

struct DecoderRelease {
    void operator()(TiffDecoder* decoder) const { closeTiffDecoder(decoder); }
};
using DecoderGuard = std::unique_ptr<TiffDecoder, DecoderRelease>;

// Closes a file this filter opened itself; the host's own handles are never closed.
struct KernelFileGuard {
    int32_t handle;
    ~KernelFileGuard() { KernelClose(handle); }
};

// The checks both decoders share come first, so that bytes of another kind, a damaged directory or an
// image too large for a preview never reach a decoder; then only compressions we can name.
int32_t openImage(int32_t handle, KernelStream* stream, DecoderGuard* decoder, TiffDirectory* directory,
                  TiffImage* image, DecodedRows* rows) {
    if (!openKernelStream(handle, stream) || !readFirstDirectory(stream, directory)) return ResultBadFormat;
    if (compressionName(directory->compression) == nullptr || !describeImage(stream, *directory, image))
        return ResultBadFormat;
    seekKernelStream(stream, 0);
    TiffDecoder* opened = nullptr;
    const int32_t result = openTiffDecoder(stream, *directory, &opened, rows);
    decoder->reset(opened);
    return result;
}

void copyCompressionName(const char* name, char* into) {
    const size_t length = std::strlen(name);
    std::memcpy(into, name, length + 1);  // the names are short; the field holds over a thousand bytes
}

// Sets up the host's bitmap and palette as the EPS loader does for its own images.
int32_t prepareBitmap(FltBitmap* bitmap, const TiffImage& image) {
    if ((bitmap->flags & kBitmapStorageReady) == 0 &&
        KernelInitBitmap(bitmap, image.width, image.height, image.bitsPerPixel) < 1)
        return ResultNoMemory;
    if (image.paletteCount > 0) {
        const uintptr_t palette = KernelCreatePalette(image.palette, image.paletteCount);
        if (palette == 0) return ResultNoMemory;
        bitmap->paletteCount = image.paletteCount;
        bitmap->palette = palette;
    }
    bitmap->rowOrder = 0;
    return ResultSuccess;
}

int32_t deliverRows(const FltLoadRequest* request, TiffDecoder* decoder, const DecodedRows& layout,
                    const TiffImage& image) {
    // The delivered row, and as far as a host that reads rows at its own bitmap's width would read, so
    // it never reads past the buffer. The conversion writes every delivered byte of every row; only the
    // bytes past them are zeroed, once.
    const uint32_t width = uint32_t(image.width);
    const uint64_t decodedBytes = decodedRowBytes(layout, width);
    const uint32_t delivered = rowBytes(image.width, image.bitsPerPixel);
    const FltBitmap& bitmap = *request->bitmap;
    const int32_t hostBits = bitmap.bitsPerPixel > image.bitsPerPixel && bitmap.bitsPerPixel <= 32 ? bitmap.bitsPerPixel
                                                                                                   : image.bitsPerPixel;
    const uint64_t hostBytes = bitmap.width > 0 ? rowBytes(bitmap.width, hostBits) : 0;
    const uint64_t bufferBytes = hostBytes > delivered ? hostBytes : delivered;
    if (bufferBytes > SIZE_MAX || decodedBytes > SIZE_MAX) return ResultNoMemory;
    std::unique_ptr<uint8_t[]> decoded(new (std::nothrow) uint8_t[size_t(decodedBytes)]);
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[size_t(bufferBytes)]);
    if (decoded == nullptr || row == nullptr) return ResultNoMemory;
    std::memset(row.get() + delivered, 0, size_t(bufferBytes - delivered));
    for (int32_t index = 0; index < image.height; ++index) {
        const int32_t read = readTiffRow(decoder, index, decoded.get());
        if (read != ResultSuccess) return read;
        convertRow(layout, width, decoded.get(), row.get());
        int32_t flags = kRowFlagsEvery;
        if (index == 0) flags += kRowFlagFirst;
        if (index == image.height - 1) flags += kRowFlagLast;
        const int32_t taken = request->rowCallback(request->userData, request->bitmap, row.get(), flags, index, 1,
                                                   request->rowCallbackArg);
        if (taken != 1) return taken;
    }
    return ResultSuccess;
}

}  // namespace

FLT_EXPORT int32_t FLT_CALL fltInfo(FltInfoRequest* request) {
    KernelStream stream;
    DecoderGuard decoder;
    TiffDirectory directory;
    TiffImage image;
    DecodedRows rows;
    if (openImage(request->fileHandle, &stream, &decoder, &directory, &image, &rows) != ResultSuccess)
        return ResultNotRecognized;
    FltFileInfo* info = request->fileInfo;
    uint32_t imageSize = 0;
    paddedImageSize(image.width, image.height, image.bitsPerPixel, &imageSize);  // checked with the directory
    info->width = image.width;
    info->height = image.height;
    info->bitsPerPixel = image.bitsPerPixel;
    info->imageSize = imageSize;
    copyCompressionName(compressionName(image.compression), info->compression);
    return ResultSuccess;
}

FLT_EXPORT int32_t FLT_CALL fltLoad(FltLoadRequest* request) {
    const int32_t handle = KernelOpen(request->fileName, kOpenBinary, kPermissionRead);
    if (handle < 0) return ResultOpenError;
    const KernelFileGuard file{handle};
    KernelStream stream;
    DecoderGuard decoder;
    TiffDirectory directory;
    TiffImage image;
    DecodedRows rows;
    const int32_t opened = openImage(handle, &stream, &decoder, &directory, &image, &rows);
    if (opened != ResultSuccess) return opened;
    const int32_t prepared = prepareBitmap(request->bitmap, image);
    if (prepared != ResultSuccess) return prepared;
    return deliverRows(request, decoder.get(), rows, image);
}
