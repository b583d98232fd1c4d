/* What a host takes from the kernel library QXKRN80N.DLL: the services' ordinals and forms, and the
 * open flags and seek origins they take. Valid C99 and C++: hosts include this file as it is installed. */
#ifndef ZPEPS80N_KERNEL_ORDINALS_H
#define ZPEPS80N_KERNEL_ORDINALS_H

#include <stdint.h>

/* Relative to this file, so that the same include works in the source tree and installed. */
#include "../common/call_convention.h"

struct FltBitmap;

/* The kernel's exports, each declared here once: name, stdcall argument size on i686, ordinal. The
 * services the module imports are exported by ordinal alone (no name to bind to by mistake); what a host
 * releases after a load is exported by name as well. The kernel's export table and the module's import
 * library are made from these lines. */
#define KERNEL_SERVICE_ORDINAL(name, argumentBytes, ordinal) ordinal
#define KERNEL_NAMED_ORDINAL(name, argumentBytes, ordinal) ordinal
enum {
    KernelOrdinalInitBitmap = KERNEL_SERVICE_ORDINAL(KernelInitBitmap, 16, 146),
    KernelOrdinalCreatePalette = KERNEL_SERVICE_ORDINAL(KernelCreatePalette, 8, 186),
    KernelOrdinalAlloc = KERNEL_SERVICE_ORDINAL(KernelAlloc, 4, 203),
    KernelOrdinalAllocEx = KERNEL_SERVICE_ORDINAL(KernelAllocEx, 8, 204),
    KernelOrdinalFree = KERNEL_SERVICE_ORDINAL(KernelFree, 4, 208),
    KernelOrdinalClose = KERNEL_SERVICE_ORDINAL(KernelClose, 4, 217),
    KernelOrdinalOpen = KERNEL_SERVICE_ORDINAL(KernelOpen, 12, 218),
    KernelOrdinalRead = KERNEL_SERVICE_ORDINAL(KernelRead, 12, 219),
    KernelOrdinalSeek = KERNEL_SERVICE_ORDINAL(KernelSeek, 12, 220),
    KernelOrdinalWrite = KERNEL_SERVICE_ORDINAL(KernelWrite, 12, 221),
    KernelOrdinalSwapIoHooks = KERNEL_SERVICE_ORDINAL(KernelSwapIoHooks, 20, 223),
    /* What a host releases after a load: the bitmap storage and the palette the module set up. */
    KernelOrdinalFreeBitmap = KERNEL_NAMED_ORDINAL(KernelFreeBitmap, 4, 300),
    KernelOrdinalDestroyPalette = KERNEL_NAMED_ORDINAL(KernelDestroyPalette, 4, 301),
    KernelOrdinalPaletteEntries = KERNEL_NAMED_ORDINAL(KernelPaletteEntries, 8, 302)
};

/* Open flags and permissions, as the C run-time defines them on Windows. */
enum {
    kOpenBinary = 0x8000,
    kOpenTruncate = 0x200,
    kOpenCreate = 0x100,
    kOpenReadWrite = 0x2,
    kOpenReadOnly = 0x0,
    kPermissionRead = 0x100,
    kPermissionWrite = 0x80
};

enum { kSeekFromStart = 0, kSeekFromCurrent = 1, kSeekFromEnd = 2 };

/* File hooks have the forms of the services they stand in for, so these are also the forms of
 * KernelOpen, KernelRead, KernelWrite, KernelSeek and KernelClose. The kernel calls the calling
 * thread's current hook of each kind in place of its own operation. */
typedef int32_t(FLT_CALL* KernelOpenHook)(const char* name, int32_t openFlags, int32_t permission);
typedef int32_t(FLT_CALL* KernelReadHook)(int32_t handle, void* buffer, uint32_t count);
typedef int32_t(FLT_CALL* KernelWriteHook)(int32_t handle, const void* buffer, uint32_t count);
typedef int32_t(FLT_CALL* KernelSeekHook)(int32_t handle, int32_t offset, int32_t origin);
typedef int32_t(FLT_CALL* KernelCloseHook)(int32_t handle);

/* Releases the storage KernelInitBitmap set up; the bitmap's storage pointer is cleared. */
typedef int32_t(FLT_CALL* KernelFreeBitmapService)(struct FltBitmap* bitmap);
/* Releases a palette made by KernelCreatePalette. */
typedef int32_t(FLT_CALL* KernelDestroyPaletteService)(uintptr_t palette);
/* The entries of a palette (blue, green, red, 0 each) and their number; null for an unknown handle. */
typedef const uint8_t*(FLT_CALL* KernelPaletteEntriesService)(uintptr_t palette, int32_t* count);

#endif
