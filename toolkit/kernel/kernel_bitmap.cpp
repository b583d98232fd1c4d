// Bitmap storage set-up and palettes; both belong to the host once made, which releases them by name.
#include <cstdlib>
#include <cstring>
#include <new>

#include "filter/host_records.h"
#include "toolkit/kernel/kernel_counters.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

// Storage beyond this is refused rather than attempted: no real image of this toolkit comes near it.
constexpr uint64_t kMaxBitmapBytes = uint64_t(1) << 31;

// Header of a single heap block; the entries, four bytes each, run on past the declared array to
// the end of the block.
struct Palette {
    int32_t count;
    uint8_t entries[1];
};

}  // namespace

// Returns 1, or -1 on failure. The storage field must be null or a live block on entry, because a
// former block is freed. Refused arguments leave the bitmap as it was, but when memory runs out
// the old storage is already gone.
extern "C" int32_t FLT_CALL KernelInitBitmap(FltBitmap* bitmap, int32_t width, int32_t height, int32_t bitsPerPixel) {
    if (bitmap == nullptr || width < 0 || height < 0 || bitsPerPixel < 1 || bitsPerPixel > 32) return -1;
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which gives 16
    // bytes.
    const uint64_t stride = (uint64_t(width) * uint64_t(bitsPerPixel) + 31) / 32 * 4;
    const uint64_t bytes = stride * uint64_t(height);
    if (stride > INT32_MAX || bytes > kMaxBitmapBytes) return -1;
    KernelFreeBitmap(bitmap);
    // An empty bitmap still gets one byte, so non-null storage marks each live bitmap and the
    // count stays balanced. Pixels start at zero.
    uint8_t* storage = static_cast<uint8_t*>(std::calloc(1, bytes == 0 ? 1 : size_t(bytes)));
    if (storage == nullptr) return -1;
    kernelCounters().liveBitmaps.fetch_add(1);
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = bitsPerPixel;
    bitmap->stride = int32_t(stride);
    bitmap->storage = storage;
    return 1;
}

extern "C" int32_t FLT_CALL KernelFreeBitmap(FltBitmap* bitmap) {
    if (bitmap == nullptr || bitmap->storage == nullptr) return 0;
    std::free(bitmap->storage);
    // Cleared so that a second call returns 0 and does not count down again.
    bitmap->storage = nullptr;
    kernelCounters().liveBitmaps.fetch_sub(1);
    return 1;
}

extern "C" uintptr_t FLT_CALL KernelCreatePalette(const uint8_t* entries, int32_t count) {
    // A count of 0 is valid and gives a nonzero handle, since 0 means failure.
    if (count < 0 || count > 65536 || (count > 0 && entries == nullptr)) return 0;
    const size_t bytes = sizeof(Palette) + size_t(count) * 4;
    Palette* palette = static_cast<Palette*>(std::malloc(bytes));
    if (palette == nullptr) return 0;
    palette->count = count;
    if (count > 0) std::memcpy(palette->entries, entries, size_t(count) * 4);
    kernelCounters().livePalettes.fetch_add(1);
    return reinterpret_cast<uintptr_t>(palette);
}

extern "C" int32_t FLT_CALL KernelDestroyPalette(uintptr_t handle) {
    if (handle == 0) return 0;
    std::free(reinterpret_cast<Palette*>(handle));
    kernelCounters().livePalettes.fetch_sub(1);
    return 1;
}

// The pointer leads into the palette's own block and is valid until the palette is destroyed. For
// a zero handle *count is left untouched.
extern "C" const uint8_t* FLT_CALL KernelPaletteEntries(uintptr_t handle, int32_t* count) {
    if (handle == 0) return nullptr;
    const Palette* palette = reinterpret_cast<const Palette*>(handle);
    if (count != nullptr) *count = palette->count;
    return palette->entries;
}
