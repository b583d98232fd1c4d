/*
 * Holds one error code per thread: a failing file call overwrites it and a successful one leaves
 * it alone, so a host that wants a fresh reading clears it first.
 */
#include "toolkit/kernel/kernel_last_error.h"

#include "toolkit/kernel/kernel_toolkit.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#endif

namespace {

thread_local int32_t lastSystemError = 0;

}  // namespace

void rememberSystemError(int32_t code) { lastSystemError = code; }

void rememberTooManyOpenFiles() {
#if defined(_WIN32)
    rememberSystemError(ERROR_TOO_MANY_OPEN_FILES);
#else
    rememberSystemError(EMFILE);
#endif
}

extern "C" int32_t FLT_CALL KernelLastSystemError(void) { return lastSystemError; }

extern "C" void FLT_CALL KernelClearLastSystemError(void) { lastSystemError = 0; }
