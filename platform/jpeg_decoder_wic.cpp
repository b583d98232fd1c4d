// The JPEG decoder on Windows: the Windows Imaging Component's, over a copy of the stream in memory.
// The stream is copied up to its end marker, walking its segments, so that no byte after it is taken
// and so that what the Imaging Component cannot decode, or would decode as the image is not, is refused
// first: progressive, several scans, arithmetic coding, lossless, and entropy-coded data too few for the
// frame's blocks. The copy carries an Adobe marker, so that the colour transform is the one the stream
// or ColorTransform asks for, whatever the Imaging Component would guess.
#include <wincodec.h>

#include <new>

#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "platform/jpeg_decoder.h"

// Exported by windowscodecs.dll but missing from mingw's header; it needs no COM initialisation.
extern "C" HRESULT WINAPI WICCreateImagingFactory_Proxy(UINT sdkVersion, IWICImagingFactory** factory);

namespace {

// The copy of the stream is one block of the module's bound.
constexpr uint32_t kMaxJpegStream = 16u << 20;
// The Imaging Component holds the decoded frame: an image whose frame would pass this is refused.
constexpr uint64_t kMaxDecodedFrame = 512ull << 20;
constexpr uint32_t kAdobeMarkerSize = 16;

struct StreamCopy {
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    uint32_t capacity = 0;
};

bool reserve(StreamCopy* copy, uint32_t wanted) {
    if (wanted <= copy->capacity) return true;
    if (wanted > kMaxJpegStream) return false;
    uint32_t capacity = copy->capacity < (64u << 10) ? (64u << 10) : copy->capacity;
    while (capacity < wanted) capacity = capacity > kMaxJpegStream / 2 ? kMaxJpegStream : capacity * 2;
    uint8_t* grown = static_cast<uint8_t*>(KernelAlloc(capacity));
    if (grown == nullptr) return false;
    for (uint32_t i = 0; i < copy->size; ++i) grown[i] = copy->bytes[i];
    if (copy->bytes != nullptr) KernelFree(copy->bytes);
    copy->bytes = grown;
    copy->capacity = capacity;
    return true;
}

// Takes the input's bytes one at a time into the copy, consuming only those taken.
struct ByteTaker {
    const JpegInput* input;
    StreamCopy* copy;
    const uint8_t* window = nullptr;
    uint32_t windowSize = 0;
    uint32_t used = 0;
    int32_t failure = 0;  // ResultReadError once the data ended, ResultBadFormat or ResultNoMemory for the copy
};

bool take(ByteTaker* taker, uint8_t* byte) {
    if (taker->failure != 0) return false;
    if (taker->used == taker->windowSize) {
        if (taker->windowSize != 0) taker->input->consume(taker->input->context, taker->used);
        taker->used = 0;
        taker->window = taker->input->peek(taker->input->context, &taker->windowSize);
        if (taker->windowSize == 0) {
            taker->failure = ResultReadError;
            return false;
        }
    }
    if (!reserve(taker->copy, taker->copy->size + 1)) {
        taker->failure = taker->copy->size + 1 > kMaxJpegStream ? ResultBadFormat : ResultNoMemory;
        return false;
    }
    *byte = taker->window[taker->used++];
    taker->copy->bytes[taker->copy->size++] = *byte;
    return true;
}

void finishTaking(ByteTaker* taker) {
    if (taker->windowSize != 0) taker->input->consume(taker->input->context, taker->used);
    taker->windowSize = taker->used = 0;
}

struct StreamFacts {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t components = 0;
    uint32_t blocksPerUnit = 0;  // blocks of one interleaved unit: the sum of the components' factors
    uint32_t maxH = 1;
    uint32_t maxV = 1;
    bool frameSeen = false;
    bool adobe = false;
    uint32_t scans = 0;
    uint64_t entropyBytes = 0;
};

uint32_t twoBytes(const uint8_t* at) { return uint32_t(at[0]) << 8 | at[1]; }

int32_t readFrameHeader(const uint8_t* segment, uint32_t length, StreamFacts* facts) {
    if (facts->frameSeen || length < 6) return ResultReadError;
    facts->height = twoBytes(segment + 1);
    facts->width = twoBytes(segment + 3);
    facts->components = segment[5];
    if (segment[0] != 8) return ResultBadFormat;
    if (length < 6 + 3 * facts->components || facts->width == 0 || facts->height == 0) return ResultReadError;
    for (uint32_t i = 0; i < facts->components; ++i) {
        const uint32_t h = segment[7 + 3 * i] >> 4, v = segment[7 + 3 * i] & 15;
        if (h == 0 || v == 0) return ResultReadError;
        facts->blocksPerUnit += h * v;
        if (h > facts->maxH) facts->maxH = h;
        if (v > facts->maxV) facts->maxV = v;
    }
    facts->frameSeen = true;
    return ResultSuccess;
}

// Walks the stream to its end marker: ResultSuccess with the facts, or why it is refused.
int32_t walkStream(ByteTaker* taker, StreamFacts* facts) {
    uint8_t byte = 0, marker = 0;
    if (!take(taker, &byte) || byte != 0xFF || !take(taker, &marker) || marker != 0xD8) {
        return taker->failure != 0 ? taker->failure : ResultReadError;
    }
    bool haveMarker = false;
    for (;;) {
        if (!haveMarker) {
            if (!take(taker, &byte)) return taker->failure;
            if (byte != 0xFF) return ResultReadError;
            do {
                if (!take(taker, &marker)) return taker->failure;
            } while (marker == 0xFF);
        }
        haveMarker = false;
        if (marker == 0xD9) return ResultSuccess;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
        uint8_t high = 0, low = 0;
        if (!take(taker, &high) || !take(taker, &low)) return taker->failure;
        const uint32_t length = uint32_t(high) << 8 | low;
        if (length < 2) return ResultReadError;
        const uint32_t start = taker->copy->size;
        for (uint32_t i = 2; i < length; ++i) {
            if (!take(taker, &byte)) return taker->failure;
        }
        const uint8_t* segment = taker->copy->bytes + start;
        const uint32_t size = length - 2;
        if (marker == 0xC0 || marker == 0xC1) {
            const int32_t frame = readFrameHeader(segment, size, facts);
            if (frame != ResultSuccess) return frame;
        } else if (marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            return ResultBadFormat;  // progressive, lossless, hierarchical or arithmetic
        } else if (marker == 0xEE && size >= 12 && segment[0] == 'A' && segment[1] == 'd' && segment[2] == 'o' &&
                   segment[3] == 'b' && segment[4] == 'e') {
            facts->adobe = true;
        } else if (marker == 0xDA) {
            if (!facts->frameSeen) return ResultReadError;
            if (++facts->scans > 1 || size < 1 || segment[0] != facts->components) return ResultBadFormat;
            // The entropy-coded data, up to the next marker that is no restart.
            for (;;) {
                if (!take(taker, &byte)) return taker->failure;
                if (byte != 0xFF) {
                    ++facts->entropyBytes;
                    continue;
                }
                do {
                    if (!take(taker, &marker)) return taker->failure;
                } while (marker == 0xFF);
                if (marker == 0x00) {
                    ++facts->entropyBytes;
                } else if (marker < 0xD0 || marker > 0xD7) {
                    haveMarker = true;
                    break;
                }
            }
        }
    }
}

// Every block takes at least two bits (a DC code and an end of block), so fewer bytes cannot hold the frame.
bool enoughData(const StreamFacts& facts) {
    const uint64_t unitsAcross = (facts.width + 8 * facts.maxH - 1) / (8 * facts.maxH);
    const uint64_t unitsDown = (facts.height + 8 * facts.maxV - 1) / (8 * facts.maxV);
    const uint64_t blocks = unitsAcross * unitsDown * facts.blocksPerUnit;
    return facts.entropyBytes * 4 >= blocks;
}

// An Adobe marker right after the start: version 100, no flags, and the transform.
bool addAdobeMarker(StreamCopy* copy, bool transform) {
    if (!reserve(copy, copy->size + kAdobeMarkerSize)) return false;
    for (uint32_t i = copy->size; i-- > 2;) copy->bytes[i + kAdobeMarkerSize] = copy->bytes[i];
    const uint8_t marker[kAdobeMarkerSize] = {0xFF, 0xEE, 0x00, 0x0E, 'A',  'd',  'o',  'b',
                                              'e',  0x00, 0x64, 0x00, 0x00, 0x00, 0x00, uint8_t(transform ? 1 : 0)};
    for (uint32_t i = 0; i < kAdobeMarkerSize; ++i) copy->bytes[2 + i] = marker[i];
    copy->size += kAdobeMarkerSize;
    return true;
}

template <typename Interface>
void releaseAndClear(Interface*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

}  // namespace

struct JpegDecoder {
    StreamCopy copy;
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICBitmapSource* source = nullptr;  // the frame, or a converter to the format the rows are given in
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t components = 0;
    uint32_t nextRow = 0;
    bool swapRedBlue = false;
    bool invert = false;
};

namespace {

int32_t resultFor(HRESULT failure) { return failure == E_OUTOFMEMORY ? ResultNoMemory : ResultReadError; }

// The Imaging Component gives grey as 8bppGray, colour as 24bppBGR and four components as 32bppCMYK, with
// the values of a stream with an Adobe marker inverted (as such streams store them): they are turned back.
int32_t startImaging(JpegDecoder* decoder) {
    HRESULT status = WICCreateImagingFactory_Proxy(WINCODEC_SDK_VERSION, &decoder->factory);
    if (SUCCEEDED(status)) status = decoder->factory->CreateStream(&decoder->stream);
    if (SUCCEEDED(status)) status = decoder->stream->InitializeFromMemory(decoder->copy.bytes, decoder->copy.size);
    if (SUCCEEDED(status)) {
        status = decoder->factory->CreateDecoderFromStream(decoder->stream, nullptr, WICDecodeMetadataCacheOnDemand,
                                                           &decoder->decoder);
    }
    if (SUCCEEDED(status)) status = decoder->decoder->GetFrame(0, &decoder->frame);
    UINT width = 0, height = 0;
    if (SUCCEEDED(status)) status = decoder->frame->GetSize(&width, &height);
    WICPixelFormatGUID format = {};
    if (SUCCEEDED(status)) status = decoder->frame->GetPixelFormat(&format);
    if (FAILED(status)) return resultFor(status);
    if (width != decoder->width || height != decoder->height) return ResultReadError;
    const GUID& wanted = decoder->components == 1   ? GUID_WICPixelFormat8bppGray
                         : decoder->components == 3 ? GUID_WICPixelFormat24bppBGR
                                                    : GUID_WICPixelFormat32bppCMYK;
    decoder->swapRedBlue = decoder->components == 3;
    decoder->invert = decoder->components == 4;
    if (IsEqualGUID(format, wanted)) {
        decoder->source = decoder->frame;
        decoder->source->AddRef();
        return ResultSuccess;
    }
    status = WICConvertBitmapSource(wanted, decoder->frame, &decoder->source);
    return SUCCEEDED(status) ? ResultSuccess : ResultBadFormat;
}

int32_t copyStream(JpegDecoder* decoder, const JpegInput* input, int32_t colorTransform) {
    ByteTaker taker = {input, &decoder->copy};
    StreamFacts facts;
    const int32_t walked = walkStream(&taker, &facts);
    finishTaking(&taker);
    if (walked != ResultSuccess) return walked;
    if (!facts.frameSeen || facts.scans != 1) return ResultReadError;
    if (facts.components != 1 && facts.components != 3 && facts.components != 4) return ResultBadFormat;
    if (uint64_t(facts.width) * facts.components > kMaxJpegRowBytes) return ResultBadFormat;
    if (uint64_t(facts.width) * facts.height * facts.components > kMaxDecodedFrame) return ResultBadFormat;
    if (!enoughData(facts)) return ResultReadError;
    decoder->width = facts.width;
    decoder->height = facts.height;
    decoder->components = facts.components;
    if (facts.components != 1 && !facts.adobe) {
        const bool transform = colorTransform >= 0 ? colorTransform != 0 : facts.components == 3;
        if (!addAdobeMarker(&decoder->copy, transform)) return ResultNoMemory;
    }
    return ResultSuccess;
}

}  // namespace

int32_t openJpegDecoder(const JpegInput* input, int32_t colorTransform, JpegDecoder** decoder, JpegFrame* frame) {
    *decoder = nullptr;
    void* block = KernelAlloc(sizeof(JpegDecoder));
    if (block == nullptr) return ResultNoMemory;
    JpegDecoder* made = new (block) JpegDecoder();
    int32_t result = copyStream(made, input, colorTransform);
    if (result == ResultSuccess) result = startImaging(made);
    if (result != ResultSuccess) {
        closeJpegDecoder(made);
        return result;
    }
    *frame = {made->width, made->height, made->components};
    *decoder = made;
    return ResultSuccess;
}

int32_t readJpegRow(JpegDecoder* decoder, uint8_t* row) {
    if (decoder->nextRow >= decoder->height) return ResultReadError;
    const UINT stride = decoder->width * decoder->components;
    const WICRect rect = {0, INT(decoder->nextRow), INT(decoder->width), 1};
    const HRESULT status = decoder->source->CopyPixels(&rect, stride, stride, row);
    if (FAILED(status)) return resultFor(status);
    ++decoder->nextRow;
    if (decoder->swapRedBlue) {
        for (uint32_t i = 0; i + 2 < stride; i += 3) {
            const uint8_t blue = row[i];
            row[i] = row[i + 2];
            row[i + 2] = blue;
        }
    }
    if (decoder->invert) {
        for (uint32_t i = 0; i < stride; ++i) row[i] = uint8_t(~row[i]);
    }
    return ResultSuccess;
}

void closeJpegDecoder(JpegDecoder* decoder) {
    if (decoder == nullptr) return;
    releaseAndClear(decoder->source);
    releaseAndClear(decoder->frame);
    releaseAndClear(decoder->decoder);
    releaseAndClear(decoder->stream);
    releaseAndClear(decoder->factory);
    if (decoder->copy.bytes != nullptr) KernelFree(decoder->copy.bytes);
    decoder->~JpegDecoder();
    KernelFree(decoder);
}
