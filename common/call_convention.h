// The one calling convention of every boundary: exports, kernel services, host callbacks, file hooks.
#pragma once

#if defined(_WIN32) && !defined(_WIN64)
#define FLT_CALL __stdcall
#else
#define FLT_CALL
#endif

#if defined(_WIN32)
#define FLT_EXPORT extern "C"
#else
#define FLT_EXPORT extern "C" __attribute__((visibility("default")))
#endif
