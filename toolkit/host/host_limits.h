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
// A TIFF input's pages that the decoder has read are handed back after each this many bytes of rows:
// memory stays near it whatever the size of a strip, and pages read again come from the file cache.
constexpr uint64_t kTiffPagesReleaseBytes = 1024 * 1024;
// No single allocation of libtiff's may exceed this, so a small damaged file cannot ask for gigabytes.
constexpr int64_t kMaxTiffAllocation = 256 * 1024 * 1024;

// The module addresses a file with 32-bit signed positions, so a copy of a stream (standard input, a
// FIFO, /dev/zero) stops past the last byte it could reach, rather than filling the temporary folder.
constexpr uint64_t kMaxStreamInputBytes = 0x7FFFFFFF;

// On Windows the Imaging Component decodes a PNG's whole frame, or a TIFF's whole strip, before the first
// row: an input whose decoded frame would pass this is refused before decoding, so that a small file
// cannot take gigabytes (a 32-bit process has two in all).
constexpr uint64_t kMaxDecodedFrameBytes = 512ull * 1024 * 1024;

// Images of more pixels than this show their progress.
constexpr int64_t kProgressPixelThreshold = 4000000;

// The most files a batch converts at once (-j): beyond a few per processor more threads only wait
// for one another, and each holds its own buffers.
constexpr size_t kMaxBatchThreads = 256;
