// The hex raster loader: identifies the file again on a handle of its own, which leaves the position on
// the samples, sets up the host's bitmap and grey palette, and hands the decoded rows to the host.
#include "psread/hex_raster_loader.h"

#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "preview/eps_binary_header.h"
#include "psread/data_procedures.h"
#include "psread/file_identification.h"
#include "psread/hex_digit_source.h"
#include "psread/plane_rows.h"
#include "psread/raster_layout.h"
#include "psread/reading_limits.h"

namespace {

// The one place that releases: read buffer, row buffer, plane round, then the file. Only blocks the
// kernel gave are handed back: a kernel need not accept a free of no block.
void freeHeld(uint8_t* block) {
    if (block != nullptr) KernelFree(block);
}

struct LoadStorage {
    int32_t file = -1;
    uint8_t* readBuffer = nullptr;
    uint8_t* row = nullptr;
    uint8_t* planeRound = nullptr;
    ~LoadStorage() {
        freeHeld(readBuffer);
        freeHeld(row);
        freeHeld(planeRound);
        if (file >= 0) KernelClose(file);
    }
};

// The host may report a binary-header file as format 16; identifying it would take the preview branch
// and leave the position anywhere, so such a file is refused first.
bool beginsWithBinaryMagic(int32_t file) {
    uint8_t head[sizeof kBinaryMagic] = {};
    return KernelRead(file, head, sizeof head) == int32_t(sizeof head) && hasBinaryMagic(head);
}

void setGreyPalette(FltBitmap* bitmap, const RasterLayout& layout) {
    uint8_t entries[kPaletteSlots * 4] = {};
    if (layout.greyCount > 0) {
        for (int32_t i = 0; i < layout.greyCount; ++i) {
            const uint8_t grey = uint8_t(i * layout.greyStep);
            entries[i * 4 + 0] = grey;
            entries[i * 4 + 1] = grey;
            entries[i * 4 + 2] = grey;
        }
        bitmap->paletteCount = layout.greyCount;
    }
    // A direct-colour bitmap may arrive with a count of its own; the table has 256 entries, no more.
    if (bitmap->paletteCount > 0) {
        const int32_t count = bitmap->paletteCount < kPaletteSlots ? bitmap->paletteCount : kPaletteSlots;
        bitmap->palette = KernelCreatePalette(entries, count);
    }
}

int32_t rowFlagsFor(int32_t rowIndex, int32_t height) {
    int32_t flags = kRowFlagsEvery;
    if (rowIndex == 0) flags |= kRowFlagFirst;
    if (rowIndex == height - 1) flags |= kRowFlagLast;
    return flags;
}

// Rows are counted by digits alone, across line breaks and refills. A file that ends before the last
// row's digits gives ResultReadError after the rows that were complete.
int32_t deliverRows(const FltLoadRequest* request, const FltFileInfo* info, const LoadStorage& storage,
                    int64_t bytesPerRow, const ImageDataForm& form) {
    HexDigitSource source;
    startHexDigitSource(&source, storage.file, storage.readBuffer, request->readBufferSize);
    const uint64_t samplesPerPlane = info->width > 0 ? uint64_t(info->width) * uint64_t(info->height) : 0;
    PlaneRounds rounds = {&source, storage.planeRound, form.sources, form.unitBytes, samplesPerPlane, 0};
    const uint64_t rowBytes = bytesPerRow > 0 ? uint64_t(bytesPerRow) : 0;
    for (int32_t rowIndex = 0; rowIndex < info->height; ++rowIndex) {
        const bool complete = form.sources > 1 ? decodePlanarRow(&rounds, storage.row, info->width)
                                               : decodeHexBytes(&source, storage.row, rowBytes);
        if (!complete) return ResultReadError;
        const int32_t accepted =
            request->rowCallback(request->userData, request->bitmap, storage.row, rowFlagsFor(rowIndex, info->height),
                                 rowIndex, 1, request->rowCallbackArg);
        if (accepted != ResultSuccess) return accepted;
    }
    return ResultSuccess;
}

}  // namespace

int32_t loadHexRaster(FltLoadRequest* request, FltFileInfo* info) {
    // A read buffer of no bytes could never bring a digit; refused as a request this module cannot
    // serve, before anything is opened or read.
    if (request->readBufferSize == 0) return ResultBadFormat;
    LoadStorage storage;
    storage.file = KernelOpen(request->fileName, kOpenBinary, kPermissionRead);
    if (storage.file < 0) return ResultOpenError;
    if (beginsWithBinaryMagic(storage.file)) return ResultBadFormat;

    FltInfoRequest identify = {};
    identify.fileHandle = storage.file;
    identify.fileInfo = info;
    ImageDataForm form = kPlainHexData;
    // A file the identification does not recognise is decoded all the same, from where it stopped and
    // by the record as it left it: the host's values and any width or height it wrote. One that ran
    // out of memory left the position anywhere, so nothing is decoded.
    if (identifyTextFile(&identify, &form) == ResultNoMemory) return ResultNoMemory;

    RasterLayout layout = {};
    if (!rasterLayoutFor(info->bitsPerPixel, info->width, &layout)) return ResultBadFormat;
    // Data that are not plain hexadecimal digits, and separate planes of other than 8 bits a sample,
    // would give wrong pixels: refused before the bitmap is touched.
    if (form.undecodable || (form.sources > 1 && info->bitsPerPixel != 8 * form.sources)) return ResultBadFormat;
    FltBitmap* bitmap = request->bitmap;
    // The host's two-valued setting as it came in, whatever the bitmap set-up does to the record.
    const int32_t modeOnEntry = bitmap->mode;
    if ((bitmap->flags & kBitmapStorageReady) == 0) {
        KernelInitBitmap(bitmap, info->width, info->height, info->bitsPerPixel);
    }
    setGreyPalette(bitmap, layout);
    bitmap->rowOrder = kRowOrderTopDown;
    bitmap->mode = modeOnEntry == 0 || modeOnEntry == 1 ? modeOnEntry : 0;

    storage.readBuffer = static_cast<uint8_t*>(KernelAlloc(request->readBufferSize));
    if (storage.readBuffer == nullptr) return ResultNoMemory;
    // One row of 32-bit pixels at the wider of the two widths, plus 16 bytes, in 64 bits: a crafted
    // width must never wrap to a short buffer.
    const int64_t widest = bitmap->width > info->width ? bitmap->width : info->width;
    const int64_t rowBufferSize = widest * 4 + kRowBufferSlack;
    if (rowBufferSize < layout.bytesPerRow || rowBufferSize < 1 || rowBufferSize > int64_t(UINT32_MAX))
        return ResultNoMemory;
    storage.row = static_cast<uint8_t*>(KernelAlloc(uint32_t(rowBufferSize)));
    if (storage.row == nullptr) return ResultNoMemory;
    if (form.sources > 1) {
        storage.planeRound = static_cast<uint8_t*>(KernelAlloc(uint32_t(form.sources) * form.unitBytes));
        if (storage.planeRound == nullptr) return ResultNoMemory;
    }
    return deliverRows(request, info, storage, layout.bytesPerRow, form);
}
