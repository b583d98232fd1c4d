// The module's own file name, loading a module by path, looking up its exports, releasing it.
#pragma once

#include "platform/win_types.h"

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
HMODULE LoadLibraryA(LPCSTR path);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
UINT SetErrorMode(UINT mode);
