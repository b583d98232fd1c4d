// The file hooks that stand in for the kernel's open, seek and close while the companion reads a
// TIFF preview: they show it the calling thread's window as a whole file starting at offset 0.
// They run only on the thread that exchanged them, while its RedirectBlock holds the window and,
// in its hook slots, the kernel's previous hooks.
#pragma once

#include <cstdint>

#include "common/call_convention.h"

// Opens nothing: every name gives the EPS file's own handle, placed at the window's start.
int32_t FLT_CALL windowOpenHook(const char* name, int32_t openFlags, int32_t permission);
// Seeks the EPS file within the window, whatever handle it is given; returns the position in the
// window, or the failure of the seek underneath as it came.
int32_t FLT_CALL windowSeekHook(int32_t handle, int32_t offset, int32_t origin);
// Closes nothing, so the EPS file stays open for its owner; returns 0.
int32_t FLT_CALL windowCloseHook(int32_t handle);
