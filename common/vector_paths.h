// Which vector instructions the inner loops may use: what this build carries and what the processor
// running it offers, asked of the processor on each call so that no module-wide state is written.
#pragma once

enum class VectorPath { Scalar, Sse2, Avx2 };

// The helpers below have internal linkage on purpose: files built with wider instruction sets include
// this header too, and a shared inline copy from one of them could end up serving every caller.

// 256-bit code on Windows only where the build assembles every vector move as an unaligned one
// (ZP_UNALIGNED_VECTOR_MOVES): the stack there is aligned to 16 bytes at most, and a compiler that spills
// a 256-bit value with an aligned move to a slot it has not realigned makes code that faults.
#if (defined(__x86_64__) || defined(__i386__)) && (!defined(_WIN32) || defined(ZP_UNALIGNED_VECTOR_MOVES))
#define ZP_HAVE_AVX2_PATHS 1
#else
#define ZP_HAVE_AVX2_PATHS 0
#endif
#if defined(__x86_64__) || defined(__i386__)
#define ZP_HAVE_SSE2_PATHS 1
#else
#define ZP_HAVE_SSE2_PATHS 0
#endif

#if ZP_HAVE_SSE2_PATHS
#include <emmintrin.h>
// Marks a function that uses SSE2 where the build does not assume it (32-bit builds): it is called
// only where the processor has it.
#if defined(__SSE2__)
#define ZP_SSE2_FUNCTION
#else
#define ZP_SSE2_FUNCTION __attribute__((target("sse2")))
#endif
#endif

// A build with ZP_PLAIN_PATHS_ONLY defined never runs a vector path, whatever the processor offers, so
// that the whole suite can be run over the plain paths; the vector code is still built, so that it keeps
// compiling.
static inline bool vectorPathRuns(VectorPath path) {
#if defined(ZP_PLAIN_PATHS_ONLY)
    return path == VectorPath::Scalar;
#else
    switch (path) {
        case VectorPath::Scalar: return true;
#if ZP_HAVE_SSE2_PATHS
        case VectorPath::Sse2: return __builtin_cpu_supports("sse2");
#endif
#if ZP_HAVE_AVX2_PATHS
        case VectorPath::Avx2: return __builtin_cpu_supports("avx2");
#endif
        default: return false;
    }
#endif
}

// Whether ZP_SSE2_FUNCTION code may run here: always where the build assumes SSE2, otherwise as the
// processor says.
static inline bool sse2Runs() {
#if defined(ZP_PLAIN_PATHS_ONLY)
    return false;
#elif defined(__SSE2__)
    return true;
#else
    return vectorPathRuns(VectorPath::Sse2);
#endif
}

static inline VectorPath widestVectorPath() {
    if (vectorPathRuns(VectorPath::Avx2)) return VectorPath::Avx2;
    if (vectorPathRuns(VectorPath::Sse2)) return VectorPath::Sse2;
    return VectorPath::Scalar;
}
