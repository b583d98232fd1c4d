// Every fixed size of the command-line host, in one place. All are choices of this program: none is
// fixed by a file format, and none changes what a file holds.
#pragma once

#include <cstddef>
#include <cstdint>

// Speed: files are read, written and copied in blocks of this size, and the filter is handed a read
// buffer of it, so that a big image takes few system calls and rows never go out one or two per call;
// small beside any image worth loading.
constexpr uint32_t kIoBlockSize = 256 * 1024;

// Images wider or taller than this are refused before anything is allocated for them.
constexpr int32_t kMaxImageSide = 1 << 20;
// An image a decoder can only give whole (an interlaced PNG) is refused when its decoded samples would
// take more than this: the host otherwise holds rows only.
constexpr uint64_t kMaxHeldImageBytes = 512ull * 1024 * 1024;
// A band of RGBA rows beyond this is refused: it would be a large part of a big image held at once.
constexpr uint64_t kMaxBandBytes = 64 * 1024 * 1024;
// No single allocation of libtiff's may exceed this, so a small damaged file cannot ask for gigabytes.
constexpr int64_t kMaxTiffAllocation = 256 * 1024 * 1024;

// The temporary files a run may have open at once, and the longest path of one: the clean-up reads
// them from a signal handler, so they are a fixed table of fixed buffers.
constexpr int kTemporaryFileSlots = 1024;
constexpr size_t kMaxTemporaryPathBytes = 4096;

// Images of more pixels than this show their progress.
constexpr int64_t kProgressPixelThreshold = 4000000;

// The most files a batch converts at once (-j): beyond a few per processor more threads only wait
// for one another, and each holds its own buffers.
constexpr size_t kMaxBatchThreads = 256;
