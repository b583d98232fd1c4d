// The Windows types and constants the module's calls into the system use, for non-Windows builds.
#pragma once

#include <cstdint>

using DWORD = uint32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using LPVOID = void*;
using LPSTR = char*;
using LPCSTR = const char*;
using HMODULE = void*;
using HINSTANCE = void*;
using FARPROC = void (*)();

#define WINAPI
#define APIENTRY
#define TLS_OUT_OF_INDEXES (static_cast<DWORD>(0xFFFFFFFFu))
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOOPENFILEERRORBOX 0x8000
