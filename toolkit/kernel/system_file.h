// The operating system's own file calls beneath the kernel's handles: one implementation per system.
#pragma once

#include <cstdint>

// Opens with the Windows C run-time's open flags and permission; a descriptor, or -1.
int systemOpen(const char* name, int32_t crtOpenFlags, int32_t crtPermission);
// Bytes moved, 0 at end of file, -1 on failure.
int64_t systemRead(int descriptor, void* buffer, uint32_t count);
int64_t systemWrite(int descriptor, const void* buffer, uint32_t count);
// The new position, or -1.
int64_t systemSeek(int descriptor, int64_t offset, int origin);
int systemClose(int descriptor);
