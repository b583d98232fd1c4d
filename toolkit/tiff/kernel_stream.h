// A TIFF file seen as bytes behind a kernel handle. All I/O goes through the kernel on the calling
// thread, so a host that exchanges the kernel's hooks can show us a window of a larger file as a whole
// file: we only ever seek from the start or to the end, and never read past the size the end reported.
#pragma once

#include <cstdint>

struct KernelStream {
    int32_t handle;
    uint32_t size;      // bytes from offset 0 to the end the kernel reports
    uint32_t position;  // where the next read starts
    int64_t handleAt;   // where the handle stands, or -1 when unknown
    uint32_t base = 0;  // the file offset that is the stream's offset 0
};

// Measures the file behind handle and rewinds it; false when the kernel cannot seek it.
bool openKernelStream(int32_t handle, KernelStream* stream);
// A section of the file behind handle, [offset, offset + length), as a stream of its own, cut where the
// file's bytes end: for a host that reads a TIFF section inside another file without exchanging the
// kernel's hooks. False when the kernel cannot seek the file or the section begins past its end.
bool openKernelSection(int32_t handle, uint32_t offset, uint32_t length, KernelStream* stream);
// Reads up to count bytes at the stream's position, never past its size; the bytes read, 0 at the end
// or on a read failure.
uint32_t readKernelStream(KernelStream* stream, void* into, uint32_t count);
// Moves the position; false for a position outside 0..size (it is then left as it was).
bool seekKernelStream(KernelStream* stream, uint64_t position);
