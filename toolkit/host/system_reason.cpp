/*
 * Turns C run-time and Windows error codes into message text, and settles on one errno for a
 * failed write. Off Windows a system code is itself an errno, so both kinds share one lookup.
 */
#include "toolkit/host/system_reason.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

std::string runtimeErrorText(int errorNumber) { return std::strerror(errorNumber); }

int errnoOfFailedWrite() {
    // Must come straight after the failed call: any call in between may overwrite errno or the
    // Windows error.
    const int crtError = errno;
#if defined(_WIN32)
    const DWORD system = GetLastError();
    if (system == ERROR_DISK_FULL || system == ERROR_HANDLE_DISK_FULL) return ENOSPC;
    if ((crtError == 0 || crtError == EINVAL) && system == 0) return ENOSPC;
#endif
    // EIO stands in for a missing errno, so a failure is never reported as 0.
    return crtError == 0 ? EIO : crtError;
}

#if defined(_WIN32)

std::string systemErrorText(int32_t code) {
    if (code == 0) return "";
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        DWORD(code), 0, text, sizeof text, nullptr);
    std::string message(text, length);
    // The system's texts end in a full stop and a line end; ours go on after them.
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == '.' || message.back() == ' '))
        message.pop_back();
    // FormatMessageA returns length 0 for a code it has no text for, which leaves the number to
    // tell.
    if (message.empty()) message = "Windows error " + std::to_string(code);
    return message;
}

std::string lastWindowsErrorText() { return systemErrorText(int32_t(GetLastError())); }

#else

std::string systemErrorText(int32_t code) { return code == 0 ? "" : runtimeErrorText(code); }

#endif
