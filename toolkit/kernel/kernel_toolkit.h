// What the toolkit's kernel offers its hosts and tests beyond the services the module imports:
// releasing bitmap storage and palettes, reading a palette back, the last system error, and the test
// controls.
#pragma once

#include <cstdint>

#include "kernel/kernel_services.h"

// Releases the storage KernelInitBitmap set up; the bitmap's storage pointer is cleared.
KERNEL_API int32_t FLT_CALL KernelFreeBitmap(FltBitmap* bitmap);
// Releases a palette made by KernelCreatePalette.
KERNEL_API int32_t FLT_CALL KernelDestroyPalette(uintptr_t palette);
// The entries of a palette (blue, green, red, 0 each) and their number; null for an unknown handle.
KERNEL_API const uint8_t* FLT_CALL KernelPaletteEntries(uintptr_t palette, int32_t* count);

// The calling thread's last system error beneath the kernel's files (errno off Windows, a Windows
// error code on it), or 0 when none was seen since the thread began or last cleared it. The module's
// results say only that an open or a write failed; a host reads this to tell its user why.
KERNEL_API int32_t FLT_CALL KernelLastSystemError(void);
KERNEL_API void FLT_CALL KernelClearLastSystemError(void);

// Test controls. Counting starts when a control is set; 0 turns a control off.
// The n-th allocation (203, 204) from now on fails.
KERNEL_API void FLT_CALL KernelTestFailAllocation(int32_t n);
// The n-th KernelWrite call from now on stores one byte fewer than asked, as a full disk would.
KERNEL_API void FLT_CALL KernelTestShortWrite(int32_t n);
// From the n-th write to the system on (a flush or a large write), every system write fails.
KERNEL_API void FLT_CALL KernelTestFailSystemWrites(int32_t n);
// Allocations (203, 204) and KernelWrite calls made since the kernel was loaded.
KERNEL_API int32_t FLT_CALL KernelTestAllocationCount(void);
KERNEL_API int32_t FLT_CALL KernelTestWriteCount(void);
// Blocks of 203 and 204 not yet freed, open handles, live bitmap storages and palettes.
KERNEL_API int32_t FLT_CALL KernelTestLiveBlocks(void);
KERNEL_API int32_t FLT_CALL KernelTestOpenHandles(void);
KERNEL_API int32_t FLT_CALL KernelTestLiveBitmaps(void);
KERNEL_API int32_t FLT_CALL KernelTestLivePalettes(void);
// KernelFree calls given no block since the kernel was loaded; the module must never make one.
KERNEL_API int32_t FLT_CALL KernelTestNullFrees(void);
// 1 (the default): a failed or short write leaves its handle in error, so later writes store nothing
// and the close fails. 0: an armed short write comes up short alone and the handle goes on, as a kernel
// that keeps no error would; writes that the system fails still leave the handle in error.
KERNEL_API void FLT_CALL KernelTestStickyWriteErrors(int32_t on);
// The most bytes that blocks of 203 and 204 held at once since the last reset (at most INT32_MAX), and
// the reset, which starts the peak again from what is live now: how tests bound a call's memory.
KERNEL_API int32_t FLT_CALL KernelTestPeakLiveBytes(void);
KERNEL_API void FLT_CALL KernelTestResetPeakLiveBytes(void);
// 1 when the calling thread's five hooks are the kernel's own.
KERNEL_API int32_t FLT_CALL KernelTestHooksAreDefault(void);

// Where the toolkit's own exports stand in the kernel's export table, by name as well (tests and hosts
// take them by name); declared once here, as the host-facing ones are in kernel_ordinals.h.
enum {
    KernelOrdinalTestFailAllocation = KERNEL_NAMED_ORDINAL(KernelTestFailAllocation, 4, 310),
    KernelOrdinalTestShortWrite = KERNEL_NAMED_ORDINAL(KernelTestShortWrite, 4, 311),
    KernelOrdinalTestFailSystemWrites = KERNEL_NAMED_ORDINAL(KernelTestFailSystemWrites, 4, 312),
    KernelOrdinalTestAllocationCount = KERNEL_NAMED_ORDINAL(KernelTestAllocationCount, 0, 313),
    KernelOrdinalTestWriteCount = KERNEL_NAMED_ORDINAL(KernelTestWriteCount, 0, 314),
    KernelOrdinalTestLiveBlocks = KERNEL_NAMED_ORDINAL(KernelTestLiveBlocks, 0, 315),
    KernelOrdinalTestOpenHandles = KERNEL_NAMED_ORDINAL(KernelTestOpenHandles, 0, 316),
    KernelOrdinalTestLiveBitmaps = KERNEL_NAMED_ORDINAL(KernelTestLiveBitmaps, 0, 317),
    KernelOrdinalTestLivePalettes = KERNEL_NAMED_ORDINAL(KernelTestLivePalettes, 0, 318),
    KernelOrdinalTestHooksAreDefault = KERNEL_NAMED_ORDINAL(KernelTestHooksAreDefault, 0, 319),
    KernelOrdinalLastSystemError = KERNEL_NAMED_ORDINAL(KernelLastSystemError, 0, 320),
    KernelOrdinalClearLastSystemError = KERNEL_NAMED_ORDINAL(KernelClearLastSystemError, 0, 321),
    KernelOrdinalTestNullFrees = KERNEL_NAMED_ORDINAL(KernelTestNullFrees, 0, 322),
    KernelOrdinalTestStickyWriteErrors = KERNEL_NAMED_ORDINAL(KernelTestStickyWriteErrors, 4, 323),
    KernelOrdinalTestPeakLiveBytes = KERNEL_NAMED_ORDINAL(KernelTestPeakLiveBytes, 0, 324),
    KernelOrdinalTestResetPeakLiveBytes = KERNEL_NAMED_ORDINAL(KernelTestResetPeakLiveBytes, 0, 325)
};
