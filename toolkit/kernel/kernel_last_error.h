// The last system error each thread saw beneath the kernel's file services, kept for the host's messages:
// the module reports only that an open or a write failed, the host wants to say why.
#pragma once

#include <cstdint>

// Keeps code as the calling thread's last system error: errno off Windows, a Windows error code on it.
void rememberSystemError(int32_t code);
// The kernel's own table of handles is full: kept as the system's "too many open files".
void rememberTooManyOpenFiles();
