// The kernel library services the module calls; on Windows they are imported from QXKRN80N.DLL by the
// ordinals of kernel_ordinals.h.
#pragma once

#include <cstdint>

#include "common/call_convention.h"
#include "kernel/kernel_ordinals.h"

struct FltBitmap;

// The kernel itself builds with QXKRN80N_EXPORTS; its export table comes from its .def file.
#if defined(_WIN32) && !defined(QXKRN80N_EXPORTS)
#define KERNEL_API extern "C" __declspec(dllimport)
#else
#define KERNEL_API extern "C"
#endif

KERNEL_API void* FLT_CALL KernelAlloc(uint32_t size);                                             // 203
KERNEL_API void* FLT_CALL KernelAllocEx(uint32_t size, int32_t kind);                             // 204
KERNEL_API int32_t FLT_CALL KernelFree(void* block);                                              // 208
KERNEL_API int32_t FLT_CALL KernelClose(int32_t handle);                                          // 217
KERNEL_API int32_t FLT_CALL KernelOpen(const char* name, int32_t openFlags, int32_t permission);  // 218
KERNEL_API int32_t FLT_CALL KernelRead(int32_t handle, void* buffer, uint32_t count);             // 219
KERNEL_API int32_t FLT_CALL KernelSeek(int32_t handle, int32_t offset, int32_t origin);           // 220
KERNEL_API int32_t FLT_CALL KernelWrite(int32_t handle, const void* buffer, uint32_t count);      // 221
// Each non-null slot changes places with the calling thread's current hook of its kind.
KERNEL_API int32_t FLT_CALL KernelSwapIoHooks(void** open, void** read, void** write, void** seek,
                                              void** close);  // 223
KERNEL_API int32_t FLT_CALL KernelInitBitmap(FltBitmap* bitmap, int32_t width, int32_t height,
                                             int32_t bitsPerPixel);  // 146
// entries: count entries of blue, green, red, 0.
KERNEL_API uintptr_t FLT_CALL KernelCreatePalette(const uint8_t* entries, int32_t count);  // 186
