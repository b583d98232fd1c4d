// Rows of samples from the image's data sources: streams through their filters, procedure chunks.
#include "psimage/sample_reader.h"

#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "psimage/image_limits.h"
#include "common/vector_paths.h"
#include "psread/hex_decoder.h"

namespace {

// Hex digit values, -1 for every other byte; and the bytes of a clean stretch: digits and the blanks
// the first pair's decoder passes over.
struct HexTable {
    int8_t value[256];
    bool clean[256];
    constexpr HexTable() : value(), clean() {
        for (int i = 0; i < 256; ++i) value[i] = -1;
        for (int i = 0; i < 10; ++i) value['0' + i] = int8_t(i);
        for (int i = 0; i < 6; ++i) {
            value['a' + i] = int8_t(10 + i);
            value['A' + i] = int8_t(10 + i);
        }
        for (int i = 0; i < 256; ++i) clean[i] = value[i] >= 0 || i == ' ' || i == '\r' || i == '\n';
    }
};
constexpr HexTable kHex;

// Below this a clean stretch is not worth the wide decoder's call; beyond the window it is taken in
// several calls.
constexpr uint32_t kWideStretch = 64;
constexpr uint32_t kCleanWindow = 4096;

uint32_t cleanStretchEndScalar(const uint8_t* d, uint32_t from, uint32_t to) {
    while (from < to && kHex.clean[d[from]]) ++from;
    return from;
}

#if ZP_HAVE_SSE2_PATHS
// Sixteen bytes at a time: digits, letters a to f in either case (a byte with 0x20 set that falls on
// them was one), and the three blanks. Bytes of 0x80 and above are negative and fail every test.
ZP_SSE2_FUNCTION uint32_t cleanStretchEndSse2(const uint8_t* d, uint32_t from, uint32_t to) {
    while (to - from >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + from));
        const __m128i digit =
            _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
        const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
        const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                                             _mm_cmplt_epi8(folded, _mm_set1_epi8('f' + 1)));
        const __m128i blank =
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')),
                         _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
        const uint32_t mask = uint32_t(_mm_movemask_epi8(_mm_or_si128(digit, _mm_or_si128(letter, blank))));
        if (mask != 0xFFFF) return from + uint32_t(__builtin_ctz(~mask));
        from += 16;
    }
    return cleanStretchEndScalar(d, from, to);
}
#endif

// Where the clean stretch from `from` ends, at most at `to`.
uint32_t cleanStretchEnd(const uint8_t* d, uint32_t from, uint32_t to) {
#if ZP_HAVE_SSE2_PATHS
    if (sse2Runs()) return cleanStretchEndSse2(d, from, to);
#endif
    return cleanStretchEndScalar(d, from, to);
}

// readhexstring: count bytes from pairs of hex digits; every other byte between them is skipped. A
// clean stretch, where that rule and the first pair's decoder agree, goes through that decoder's wide
// paths; anything else byte by byte.
// left: the bytes the input may still give (its end in a binary header's PostScript section).
ByteSpan peekWithin(ByteInput* input, const uint64_t* left) {
    ByteSpan span = peekInput(input);
    if (span.size > *left) span.size = uint32_t(*left);
    return span;
}

void consumeWithin(ByteInput* input, uint32_t count, uint64_t* left) {
    consumeInput(input, count);
    *left -= count;
}

int32_t readHexBytes(ByteInput* input, uint64_t* left, uint8_t* out, uint32_t count, uint32_t* madeCount) {
    uint32_t& made = *madeCount;
    made = 0;
    int high = -1;
    while (made < count) {
        const ByteSpan span = peekWithin(input, left);
        if (span.size == 0) return ResultReadError;
        const uint8_t* d = span.data;
        uint32_t i = 0;
        while (i < span.size && made < count) {
            // Looked at a window at a time: a chunk far shorter than the buffer needs no more.
            const uint32_t window = span.size - i < kCleanWindow ? span.size : i + kCleanWindow;
            const uint32_t clean = cleanStretchEnd(d, i, window);
            if (high < 0 && clean - i >= kWideStretch) {
                uint64_t digits = 0;
                i += decodeHexDigits(d + i, clean - i, out + made, &digits, 2 * uint64_t(count - made));
                made += uint32_t(digits >> 1);
                if ((digits & 1) != 0) high = out[made] >> 4;
                continue;
            }
            // A short stretch, or the stranger that ends one; or the low digit of a pair the wide decoder
            // left open, after which a long stretch goes back to it.
            const bool backToWide = clean - i >= kWideStretch;
            const uint32_t end = clean < window ? clean + 1 : clean;
            for (; i < end && made < count; ++i) {
                const int v = kHex.value[d[i]];
                if (v < 0) continue;
                if (high < 0) {
                    high = v;
                } else {
                    out[made++] = uint8_t(high << 4 | v);
                    high = -1;
                    if (backToWide) {
                        ++i;
                        break;
                    }
                }
            }
        }
        consumeWithin(input, i, left);
    }
    return ResultSuccess;
}

int32_t readRawBytes(ByteInput* input, uint64_t* left, uint8_t* out, uint32_t count, uint32_t* madeCount) {
    uint32_t& made = *madeCount;
    made = 0;
    while (made < count) {
        const ByteSpan span = peekWithin(input, left);
        if (span.size == 0) return ResultReadError;
        const uint32_t take = span.size < count - made ? span.size : count - made;
        for (uint32_t i = 0; i < take; ++i) out[made + i] = span.data[i];
        consumeWithin(input, take, left);
        made += take;
    }
    return ResultSuccess;
}

int32_t openChain(SourceState* s, const ChainLink* first) {
    ChainLink links[kMaxChainFilters + 1];
    int32_t count = 0;
    if (first != nullptr) links[count++] = *first;
    for (int32_t i = 0; i < s->plan->filterCount; ++i) links[count++] = s->plan->filters[i];
    if (count == 0) return ResultSuccess;
    if (count > kMaxChainFilters) return ResultBadFormat;
    return openDecodeChain(s->input, links, count, &s->chain);
}

int32_t readStream(SourceState* s, uint8_t* out, uint32_t count, uint32_t* delivered) {
    *delivered = 0;
    if (s->chain != nullptr) return readDecoded(s->chain, out, count, delivered);
    if (s->plan->base == SourceBase::HeldString) {
        // Samples in a string: the string holds them all, no more is read.
        if (s->stringLeft < count) return ResultReadError;
        s->stringLeft -= count;
    }
    return readRawBytes(s->input, s->left, out, count, delivered);
}

// One call of the data procedure. A read that ends early gives what it read, as readstring and
// readhexstring do; only a call that brings nothing ends the data.
int32_t readChunk(SourceState* s) {
    const SourcePlan* p = s->plan;
    s->chunkUsed = 0;
    s->chunkFilled = 0;
    uint32_t made = 0;
    int32_t r = ResultSuccess;
    if (p->chunkHex) {
        r = readHexBytes(s->input, s->left, s->chunk, s->chunkBytes, &made);
    } else if (p->freshFiltersEachChunk) {
        r = openChain(s, nullptr);
        if (r != ResultSuccess) return r;
        r = readDecoded(s->chain, s->chunk, s->chunkBytes, &made);
        closeDecodeChain(s->chain);
        s->chain = nullptr;
    } else {
        r = readStream(s, s->chunk, s->chunkBytes, &made);
    }
    if (r == ResultNoMemory) return r;
    s->chunkFilled = made;
    return made > 0 ? ResultSuccess : ResultReadError;
}

int32_t openSource(SourceState* s, const SourcePlan* plan, ByteInput* fileInput, const char* fileName,
                   const uint8_t* arenaBytes, uint32_t planeRowBytes, uint64_t* fileLeft) {
    s->plan = plan;
    s->ownLeft = UINT64_MAX;
    s->left = fileLeft;
    // A string of unknown length is read a row at a time, so that nothing past the image is read.
    s->chunkBytes = plan->chunkOfAnyLength ? planeRowBytes : plan->chunkBytes;
    s->input = fileInput;
    s->ownFile = -1;
    s->ownInput = ByteInput{};
    if (plan->base == SourceBase::HeldString) {
        startMemoryInput(&s->ownInput, arenaBytes + plan->heldOffset, uint32_t(plan->length));
        s->input = &s->ownInput;
        s->left = &s->ownLeft;
        s->stringLeft = plan->length;
    } else if (plan->base == SourceBase::FileString) {
        if (plan->fileOffset > uint64_t(INT32_MAX)) return ResultBadFormat;
        s->ownFile = KernelOpen(fileName, kOpenBinary, kPermissionRead);
        if (s->ownFile < 0) return ResultOpenError;
        if (KernelSeek(s->ownFile, int32_t(plan->fileOffset), kSeekFromStart) != int32_t(plan->fileOffset))
            return ResultReadError;
        const int32_t r = startFileInput(&s->ownInput, s->ownFile, kImageReadBufferSize);
        if (r != ResultSuccess) return r;
        s->input = &s->ownInput;
        s->left = &s->ownLeft;
    }
    if (plan->shape == SourceShape::Chunks) {
        if (s->chunkBytes == 0 || s->chunkBytes > kMaxBufferSize) return ResultBadFormat;
        s->chunk = static_cast<uint8_t*>(KernelAlloc(s->chunkBytes));
        if (s->chunk == nullptr) return ResultNoMemory;
        if (plan->freshFiltersEachChunk) return ResultSuccess;
    }
    if (plan->base == SourceBase::FileString) {
        ChainLink first = {};
        first.kind = plan->fileStringAscii85 ? FilterKind::Ascii85 : FilterKind::AsciiHex;
        return openChain(s, &first);
    }
    return openChain(s, nullptr);
}

void closeSource(SourceState* s) {
    if (s->chain != nullptr) closeDecodeChain(s->chain);
    if (s->chunk != nullptr) KernelFree(s->chunk);
    releaseInput(&s->ownInput);
    if (s->ownFile >= 0) KernelClose(s->ownFile);
    *s = SourceState{};
    s->ownFile = -1;
}

}  // namespace

int32_t openSampleReader(SampleReader* reader, const ImagePlan* plan, ByteInput* fileInput, const char* fileName,
                         const uint8_t* heldBytes, uint64_t fileBytesLeft) {
    *reader = SampleReader{};
    reader->fileBytesLeft = fileBytesLeft;
    reader->plan = plan;
    reader->sourceCount = plan->sourceCount;
    const uint64_t samplesPerRow = uint64_t(plan->width) * uint64_t(plan->sourceCount > 1 ? 1 : plan->components);
    reader->planeRowBytes = uint32_t((samplesPerRow * uint64_t(plan->bitsPerComponent) + 7) / 8);
    for (int32_t i = 0; i < plan->sourceCount; ++i) reader->sources[i].ownFile = -1;
    for (int32_t i = 0; i < plan->sourceCount; ++i) {
        const int32_t r = openSource(&reader->sources[i], &plan->sources[i], fileInput, fileName, heldBytes,
                                     reader->planeRowBytes, &reader->fileBytesLeft);
        if (r != ResultSuccess) return r;
    }
    return ResultSuccess;
}

int32_t readSampleRow(SampleReader* reader, uint8_t* row) {
    const uint32_t rowBytes = reader->planeRowBytes;
    if (reader->plan->sources[0].shape == SourceShape::Stream) {
        for (int32_t i = 0; i < reader->sourceCount; ++i) {
            uint32_t delivered = 0;
            const int32_t r = readStream(&reader->sources[i], row + uint32_t(i) * rowBytes, rowBytes, &delivered);
            if (r != ResultSuccess) return r;
        }
        return ResultSuccess;
    }
    // Chunks: every source's procedure is called in turn once the chunks in hand are used up; each
    // source takes the same bytes per row, so all run out together.
    uint32_t done = 0;
    while (done < rowBytes) {
        SourceState* first = &reader->sources[0];
        if (first->chunkUsed == first->chunkFilled) {
            for (int32_t i = 0; i < reader->sourceCount; ++i) {
                const int32_t r = readChunk(&reader->sources[i]);
                if (r != ResultSuccess) return r;
            }
        }
        uint32_t take = rowBytes - done;
        for (int32_t i = 0; i < reader->sourceCount; ++i) {
            const uint32_t left = reader->sources[i].chunkFilled - reader->sources[i].chunkUsed;
            if (left < take) take = left;
        }
        if (take == 0) return ResultReadError;
        for (int32_t i = 0; i < reader->sourceCount; ++i) {
            SourceState* s = &reader->sources[i];
            // The chunk and the row never overlap: one block copy, not a byte loop.
            __builtin_memcpy(row + uint32_t(i) * rowBytes + done, s->chunk + s->chunkUsed, take);
            s->chunkUsed += take;
        }
        done += take;
    }
    return ResultSuccess;
}

void closeSampleReader(SampleReader* reader) {
    for (int32_t i = 0; i < reader->sourceCount; ++i) closeSource(&reader->sources[i]);
    reader->sourceCount = 0;
}
