// The kernel library services the module calls; on Windows they are imported from QXKRN80N.DLL by ordinal.
#pragma once

#include <cstdint>

#include "common/call_convention.h"

struct FltBitmap;

// The kernel itself builds with QXKRN80N_EXPORTS; its export table comes from its .def file.
#if defined(_WIN32) && !defined(QXKRN80N_EXPORTS)
#define KERNEL_API extern "C" __declspec(dllimport)
#else
#define KERNEL_API extern "C"
#endif

// Open flags and permissions, as the C run-time defines them on Windows.
constexpr int32_t kOpenBinary = 0x8000;
constexpr int32_t kOpenTruncate = 0x200;
constexpr int32_t kOpenCreate = 0x100;
constexpr int32_t kOpenReadWrite = 0x2;
constexpr int32_t kOpenReadOnly = 0x0;
constexpr int32_t kPermissionRead = 0x100;
constexpr int32_t kPermissionWrite = 0x80;

constexpr int32_t kSeekFromStart = 0;
constexpr int32_t kSeekFromCurrent = 1;
constexpr int32_t kSeekFromEnd = 2;

// File hooks have the forms of the services they stand in for. The kernel calls the calling thread's
// current hook of each kind in place of its own operation.
using KernelOpenHook = int32_t(FLT_CALL*)(const char* name, int32_t openFlags, int32_t permission);
using KernelReadHook = int32_t(FLT_CALL*)(int32_t handle, void* buffer, uint32_t count);
using KernelWriteHook = int32_t(FLT_CALL*)(int32_t handle, const void* buffer, uint32_t count);
using KernelSeekHook = int32_t(FLT_CALL*)(int32_t handle, int32_t offset, int32_t origin);
using KernelCloseHook = int32_t(FLT_CALL*)(int32_t handle);

KERNEL_API void* FLT_CALL KernelAlloc(uint32_t size);                              // 203
KERNEL_API void* FLT_CALL KernelAllocEx(uint32_t size, int32_t kind);              // 204
KERNEL_API int32_t FLT_CALL KernelFree(void* block);                               // 208
KERNEL_API int32_t FLT_CALL KernelClose(int32_t handle);                           // 217
KERNEL_API int32_t FLT_CALL KernelOpen(const char* name, int32_t openFlags, int32_t permission);  // 218
KERNEL_API int32_t FLT_CALL KernelRead(int32_t handle, void* buffer, uint32_t count);            // 219
KERNEL_API int32_t FLT_CALL KernelSeek(int32_t handle, int32_t offset, int32_t origin);          // 220
KERNEL_API int32_t FLT_CALL KernelWrite(int32_t handle, const void* buffer, uint32_t count);     // 221
// Each non-null slot changes places with the calling thread's current hook of its kind.
KERNEL_API int32_t FLT_CALL KernelSwapIoHooks(void** open, void** read, void** write, void** seek,
                                              void** close);                        // 223
KERNEL_API int32_t FLT_CALL KernelInitBitmap(FltBitmap* bitmap, int32_t width, int32_t height,
                                             int32_t bitsPerPixel);                 // 146
// entries: count entries of blue, green, red, 0.
KERNEL_API uintptr_t FLT_CALL KernelCreatePalette(const uint8_t* entries, int32_t count);  // 186
