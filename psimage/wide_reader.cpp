// fltInfoEx and fltLoadEx: where the PostScript lies, its image call evaluated, its rows delivered.
#include "psimage/wide_reader.h"

#include "common/byte_text.h"
#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "preview/eps_binary_header.h"
#include "preview/preview_delegation.h"
#include "psimage/image_limits.h"
#include "psimage/pdf_content.h"
#include "psimage/pixel_rows.h"
#include "psimage/ps_evaluator.h"
#include "psimage/sample_reader.h"
#include "psread/file_identification.h"
#include "psread/reading_limits.h"

namespace {

// Everything one reading holds, released in one place.
struct WideSession {
    Evaluator evaluator;
    bool evaluatorStarted;
    ByteInput input;
    Tokenizer tokens;
    ImagePlan plan;
};

struct SessionGuard {
    WideSession* session = nullptr;
    ~SessionGuard() {
        if (session == nullptr) return;
        if (session->evaluatorStarted) releaseEvaluator(&session->evaluator);
        releaseInput(&session->input);
        KernelFree(session);
    }
};

// Where the PostScript lies: the whole file, or a binary header's PostScript section. False for a file
// of neither kind.
bool postScriptPlace(int32_t file, uint64_t* start, uint64_t* limit, bool* binary) {
    uint8_t head[kBinaryHeaderSize];
    KernelSeek(file, 0, kSeekFromStart);
    if (KernelRead(file, head, sizeof head) < int32_t(sizeof head)) return false;
    *binary = bytesEqual(head, kBinaryMagic, sizeof kBinaryMagic);
    if (*binary) {
        *start = littleEndianWord(head + 4);
        *limit = *start + littleEndianWord(head + 8);
        return *limit > *start && *start <= uint64_t(INT32_MAX);
    }
    *start = 0;
    *limit = UINT64_MAX;
    return bytesEqual(head, kPostScriptSignature, sizeof kPostScriptSignature);
}

// Runs the evaluator over the PostScript to the image call; the input stays on the image's data.
int32_t evaluateFile(SessionGuard* guard, int32_t file, uint64_t start, uint64_t limit) {
    WideSession* session = static_cast<WideSession*>(KernelAlloc(sizeof(WideSession)));
    if (session == nullptr) return ResultNoMemory;
    session->evaluatorStarted = false;
    session->input = ByteInput{};
    guard->session = session;
    if (KernelSeek(file, int32_t(start), kSeekFromStart) != int32_t(start)) return ResultNotRecognized;
    int32_t r = startFileInput(&session->input, file, kImageReadBufferSize);
    if (r != ResultSuccess) return r;
    r = startEvaluator(&session->evaluator);
    if (r != ResultSuccess) return r;
    session->evaluatorStarted = true;
    startTokenizer(&session->tokens, &session->input, &session->evaluator.arena, start, limit);
    r = findImageCall(&session->evaluator, &session->tokens, &session->plan);
    // A prolog that runs PDF objects: the page's content is read as PDF instead.
    if (r != ResultSuccess && r != ResultNoMemory) {
        const int32_t pdf = findPdfContentImage(&session->evaluator, file, &session->input, &session->tokens, start,
                                                limit, &session->plan);
        if (pdf != kNotPdfContent) r = pdf;
    }
    return r;
}

void describe(const ImagePlan& plan, FltFileInfo* info) {
    PixelLayout layout;
    pixelLayoutFor(&plan, &layout);
    info->format = FormatEpsRaster;
    info->width = plan.width;
    info->height = plan.height;
    info->bitsPerPixel = layout.bitsPerPixel;
    const uint32_t rowWords = uint32_t((uint64_t(plan.width) * uint64_t(layout.bitsPerPixel) + 31) / 32);
    info->imageSize = rowWords * 4u * uint32_t(plan.height);
    copyText(info->compression, plan.compression);
}

// The preview branch, as the first pair enters it: with the file's header, read from its start.
int32_t identifyPreviewOf(FltInfoRequest* request) {
    uint8_t header[kBinaryHeaderSize] = {};
    KernelSeek(request->fileHandle, 0, kSeekFromStart);
    if (KernelRead(request->fileHandle, header, kBinaryHeaderSize) < int32_t(kBinaryHeaderSize)) {
        return ResultNotRecognized;
    }
    return identifyPreview(request, header);
}

int32_t rowFlagsFor(int32_t rowIndex, int32_t height) {
    int32_t flags = kRowFlagsEvery;
    if (rowIndex == 0) flags |= kRowFlagFirst;
    if (rowIndex == height - 1) flags |= kRowFlagLast;
    return flags;
}

struct LoadBuffers {
    int32_t file = -1;
    uint8_t* samples = nullptr;
    uint8_t* row = nullptr;
    PixelConverter converter = {};
    SampleReader reader = {};
    ~LoadBuffers() {
        closeSampleReader(&reader);
        releasePixelConverter(&converter);
        if (samples != nullptr) KernelFree(samples);
        if (row != nullptr) KernelFree(row);
        if (file >= 0) KernelClose(file);
    }
};

void setUpBitmap(FltBitmap* bitmap, const ImagePlan& plan, const PixelLayout& layout) {
    const int32_t modeOnEntry = bitmap->mode;
    if ((bitmap->flags & kBitmapStorageReady) == 0) {
        KernelInitBitmap(bitmap, plan.width, plan.height, layout.bitsPerPixel);
    }
    if (layout.paletteCount > 0) {
        bitmap->paletteCount = layout.paletteCount;
        bitmap->palette = KernelCreatePalette(layout.palette, layout.paletteCount);
    }
    // Rows go to the host in file order; the order says where the first lies on the page.
    bitmap->rowOrder = plan.rowsBottomFirst ? kRowOrderBottomUp : kRowOrderTopDown;
    bitmap->mode = modeOnEntry == 0 || modeOnEntry == 1 ? modeOnEntry : 0;
}

int32_t loadPostScriptImage(FltLoadRequest* request) {
    // The session outlives the buffers: closing the sample reader may still read its input.
    SessionGuard guard;
    LoadBuffers buffers;
    buffers.file = KernelOpen(request->fileName, kOpenBinary, kPermissionRead);
    if (buffers.file < 0) return ResultOpenError;
    uint64_t start = 0, limit = 0;
    bool binary = false;
    if (!postScriptPlace(buffers.file, &start, &limit, &binary)) return ResultBadFormat;
    const int32_t found = evaluateFile(&guard, buffers.file, start, limit);
    if (found != ResultSuccess) return found == ResultNoMemory ? ResultNoMemory : ResultBadFormat;
    const ImagePlan& plan = guard.session->plan;

    int32_t r = startPixelConverter(&buffers.converter, &plan);
    if (r != ResultSuccess) return r;
    const PixelLayout& layout = buffers.converter.layout;
    const uint64_t planeRowBytes =
        (uint64_t(plan.width) * uint64_t(plan.sourceCount > 1 ? 1 : plan.components) * uint64_t(plan.bitsPerComponent) +
         7) /
        8;
    const uint64_t sampleBytes = planeRowBytes * uint64_t(plan.sourceCount);
    FltBitmap* bitmap = request->bitmap;
    const uint64_t widest = uint64_t(bitmap->width > plan.width ? bitmap->width : plan.width);
    const uint64_t rowBytes = (layout.bytesPerRow > widest * 4 ? layout.bytesPerRow : widest * 4) + 16;
    // Every buffer's size is checked before it is asked for.
    if (sampleBytes > kMaxBufferSize || rowBytes > kMaxBufferSize) return ResultBadFormat;

    // Data procedures reading straight from the file read no further than the section's end, as an
    // interpreter given the section alone would; a stream's filters are checked after every row.
    const uint64_t fileBytesLeft = binary ? (limit > plan.dataOffset ? limit - plan.dataOffset : 0) : UINT64_MAX;
    r = openSampleReader(&buffers.reader, &plan, &guard.session->input, request->fileName,
                         guard.session->evaluator.arena.bytes, fileBytesLeft);
    if (r != ResultSuccess) return r;
    buffers.row = static_cast<uint8_t*>(KernelAlloc(uint32_t(rowBytes)));
    if (buffers.row == nullptr) return ResultNoMemory;
    // Samples the bitmap takes as they are are read straight into the row handed over.
    const bool asTheyAre = buffers.converter.identity && sampleBytes <= rowBytes;
    if (!asTheyAre) {
        buffers.samples = static_cast<uint8_t*>(KernelAlloc(uint32_t(sampleBytes)));
        if (buffers.samples == nullptr) return ResultNoMemory;
    }
    uint8_t* samples = asTheyAre ? buffers.row : buffers.samples;
    setUpBitmap(bitmap, plan, layout);

    const ByteInput& input = guard.session->input;
    for (int32_t rowIndex = 0; rowIndex < plan.height; ++rowIndex) {
        r = readSampleRow(&buffers.reader, samples);
        if (r != ResultSuccess) return r;
        // In a binary-header file the image's data end with its PostScript section: bytes of the preview
        // are never samples.
        if (binary && uint64_t(KernelSeek(buffers.file, 0, kSeekFromCurrent)) - (input.end - input.start) > limit)
            return ResultReadError;
        if (!asTheyAre) convertRow(&buffers.converter, samples, uint32_t(planeRowBytes), buffers.row);
        const int32_t accepted =
            request->rowCallback(request->userData, bitmap, buffers.row, rowFlagsFor(rowIndex, plan.height), rowIndex,
                                 1, request->rowCallbackArg);
        if (accepted != ResultSuccess) return accepted;
    }
    return ResultSuccess;
}

}  // namespace

int32_t identifyWide(FltInfoRequest* request) {
    uint64_t start = 0, limit = 0;
    bool binary = false;
    if (!postScriptPlace(request->fileHandle, &start, &limit, &binary)) {
        return binary ? identifyPreviewOf(request) : ResultNotRecognized;
    }
    int32_t found = ResultNotRecognized;
    {
        SessionGuard guard;
        found = evaluateFile(&guard, request->fileHandle, start, limit);
        if (found == ResultSuccess) {
            PixelLayout layout;
            if (!pixelLayoutFor(&guard.session->plan, &layout)) {
                found = ResultBadFormat;
            } else {
                describe(guard.session->plan, request->fileInfo);
            }
        }
    }
    if (found == ResultSuccess || found == ResultNoMemory || !binary) return found;
    // A PostScript section whose image this reader does not read: the preview, as before.
    return identifyPreviewOf(request);
}

int32_t loadWide(FltLoadRequest* request) {
    FltFileInfo info = {};
    if (request->infoCallback(request->fileName, &info) != ResultSuccess) return ResultBadFormat;
    switch (info.format) {
        case FormatEpsRaster: return loadPostScriptImage(request);
        case FormatEpsPreview: return loadPreview(request);
        default: return ResultBadFormat;
    }
}
