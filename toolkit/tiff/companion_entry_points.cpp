// ZPTIF80N's two entry points: describe a TIFF file behind a handle the host opened, and load one by
// name, handing the host one row at a time. Every byte comes through the kernel on the calling thread.
#include <cstring>
#include <memory>
#include <new>

#include "filter/host_records.h"
#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "toolkit/tiff/image_layout.h"
#include "toolkit/tiff/kernel_stream.h"
#include "toolkit/tiff/tiff_compression.h"
#include "toolkit/tiff/tiff_header.h"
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

// The checks both decoders share: the signature first, so that bytes of another kind never reach a
// decoder, then only compressions we can name and images whose padded size fits the info record.
int32_t openImage(int32_t handle, KernelStream* stream, DecoderGuard* decoder, TiffImage* image) {
    if (!openKernelStream(handle, stream) || !hasTiffSignature(stream)) return ResultBadFormat;
    seekKernelStream(stream, 0);
    TiffDecoder* opened = nullptr;
    const int32_t result = openTiffDecoder(stream, &opened, image);
    decoder->reset(opened);
    if (result != ResultSuccess) return result;
    uint32_t imageSize = 0;
    if (compressionName(image->compression) == nullptr ||
        !paddedImageSize(image->width, image->height, image->bitsPerPixel, &imageSize))
        return ResultBadFormat;
    return ResultSuccess;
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

int32_t deliverRows(const FltLoadRequest* request, TiffDecoder* decoder, const TiffImage& image) {
    // As wide as the EPS loader's row buffer, so a host that reads rows at its bitmap's width never
    // reads past the buffer.
    const int32_t hostWidth = request->bitmap->width > image.width ? request->bitmap->width : image.width;
    const uint64_t bufferBytes = uint64_t(hostWidth) * 4 + 16;
    if (bufferBytes > SIZE_MAX) return ResultNoMemory;
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[size_t(bufferBytes)]());
    if (row == nullptr) return ResultNoMemory;
    for (int32_t index = 0; index < image.height; ++index) {
        const int32_t decoded = readTiffRow(decoder, index, row.get());
        if (decoded != ResultSuccess) return decoded;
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
    TiffImage image;
    if (openImage(request->fileHandle, &stream, &decoder, &image) != ResultSuccess) return ResultNotRecognized;
    FltFileInfo* info = request->fileInfo;
    uint32_t imageSize = 0;
    paddedImageSize(image.width, image.height, image.bitsPerPixel, &imageSize);  // checked by openImage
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
    TiffImage image;
    const int32_t opened = openImage(handle, &stream, &decoder, &image);
    if (opened != ResultSuccess) return opened;
    const int32_t prepared = prepareBitmap(request->bitmap, image);
    if (prepared != ResultSuccess) return prepared;
    return deliverRows(request, decoder.get(), image);
}
