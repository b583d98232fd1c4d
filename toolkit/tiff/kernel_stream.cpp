// Byte access to a TIFF file through the kernel's seek and read.
#include "toolkit/tiff/kernel_stream.h"

#include "kernel/kernel_services.h"

namespace {

bool byteReadableAt(int32_t handle, int32_t at) {
    uint8_t byte;
    return KernelSeek(handle, at, kSeekFromStart) == at && KernelRead(handle, &byte, 1) == 1;
}

}  // namespace

bool openKernelStream(int32_t handle, KernelStream* stream) {
    int32_t end = KernelSeek(handle, 0, kSeekFromEnd);
    if (end < 0) return false;
    // A window may claim more than the file behind it holds; the stream ends where the bytes do, so that
    // the directory check sees strips past them as the decoders would.
    if (end > 0 && !byteReadableAt(handle, end - 1)) {
        int32_t readable = 0;  // bytes before this one can be read; the one at end cannot
        while (readable < end) {
            const int32_t middle = readable + (end - readable) / 2;
            if (byteReadableAt(handle, middle))
                readable = middle + 1;
            else
                end = middle;
        }
    }
    if (KernelSeek(handle, 0, kSeekFromStart) != 0) return false;
    *stream = KernelStream{handle, uint32_t(end), 0, 0};
    return true;
}

bool openKernelSection(int32_t handle, uint32_t offset, uint32_t length, KernelStream* stream) {
    KernelStream whole;
    if (!openKernelStream(handle, &whole) || offset > whole.size) return false;
    const uint32_t available = whole.size - offset;
    *stream = KernelStream{handle, length < available ? length : available, 0, -1, offset};
    return true;
}

uint32_t readKernelStream(KernelStream* stream, void* into, uint32_t count) {
    const uint32_t left = stream->size - stream->position;
    const uint32_t wanted = count < left ? count : left;
    if (wanted == 0) return 0;
    if (stream->handleAt != int64_t(stream->position)) {
        stream->handleAt = -1;
        const int32_t at = int32_t(stream->base + stream->position);
        if (KernelSeek(stream->handle, at, kSeekFromStart) != at) return 0;
        stream->handleAt = stream->position;
    }
    const int32_t got = KernelRead(stream->handle, into, wanted);
    if (got <= 0) return 0;
    // The kernel may hand back more than asked only by fault; never count bytes beyond the request.
    const uint32_t taken = uint32_t(got) < wanted ? uint32_t(got) : wanted;
    stream->position += taken;
    stream->handleAt = taken == uint32_t(got) ? int64_t(stream->position) : -1;
    return taken;
}

bool seekKernelStream(KernelStream* stream, uint64_t position) {
    if (position > stream->size) return false;
    stream->position = uint32_t(position);
    return true;
}
