// 8-bit string length, copy and concatenation, and printf-style formatting into an 8-bit buffer.
#pragma once

#include "platform/win_types.h"

int lstrlenA(LPCSTR text);
LPSTR lstrcpyA(LPSTR to, LPCSTR from);
LPSTR lstrcatA(LPSTR to, LPCSTR from);
// Writes at most 1024 characters and the terminating zero, as the Windows call does.
int wsprintfA(LPSTR buffer, LPCSTR format, ...);
