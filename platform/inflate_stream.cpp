/*
 * Decompresses a zlib stream piece by piece, its record and zlib's working memory both taken from
 * the kernel. Between calls only zlib's state persists: buffers are passed afresh each time, so
 * the caller advances by the counts returned.
 */
#include "platform/inflate_stream.h"

#include <zlib.h>

#include "filter/result_codes.h"
#include "kernel/kernel_services.h"

struct InflateStream {
    z_stream zlib;
};

namespace {

voidpf allocateForZlib(voidpf, uInt items, uInt size) {
    // The product must fit 32 bits: 65536 items of 65536 bytes would wrap to 0.
    if (size != 0 && items > 0xFFFFFFFFu / size) return Z_NULL;
    return KernelAlloc(uint32_t(items) * uint32_t(size));
}

void freeForZlib(voidpf, voidpf block) {
    if (block != Z_NULL) KernelFree(block);
}

}  // namespace

int32_t openInflateStream(InflateStream** stream) {
    *stream = nullptr;
    InflateStream* made = static_cast<InflateStream*>(KernelAlloc(sizeof(InflateStream)));
    if (made == nullptr) return ResultNoMemory;
    // Zeroed because inflateInit reads next_in and avail_in.
    made->zlib = z_stream();
    made->zlib.zalloc = allocateForZlib;
    made->zlib.zfree = freeForZlib;
    if (inflateInit(&made->zlib) != Z_OK) {
        KernelFree(made);
        return ResultNoMemory;
    }
    *stream = made;
    return ResultSuccess;
}

InflateStatus inflateSome(InflateStream* stream, const uint8_t* in, uint32_t inSize, uint32_t* used, uint8_t* out,
                          uint32_t outSize, uint32_t* produced) {
    static uint8_t nowhere;
    z_stream* zlib = &stream->zlib;
    zlib->next_in = const_cast<Bytef*>(in);
    zlib->avail_in = inSize;
    // zlib rejects a null next_out even when avail_out is 0, which would come back as Damaged; a
    // null out therefore requires outSize 0.
    zlib->next_out = out != nullptr ? out : &nowhere;
    zlib->avail_out = outSize;
    const int status = inflate(zlib, Z_NO_FLUSH);
    *used = inSize - zlib->avail_in;
    *produced = outSize - zlib->avail_out;
    switch (status) {
        case Z_OK:
        case Z_BUF_ERROR: return InflateStatus::More;  // no room or no input: nothing went wrong
        case Z_STREAM_END: return InflateStatus::End;
        case Z_MEM_ERROR: return InflateStatus::NoMemory;
        default: return InflateStatus::Damaged;  // Z_DATA_ERROR, Z_NEED_DICT (no dictionary is given)
    }
}

void closeInflateStream(InflateStream* stream) {
    if (stream == nullptr) return;
    // Must precede freeing the record, which holds the pointer to zlib's state.
    inflateEnd(&stream->zlib);
    KernelFree(stream);
}
