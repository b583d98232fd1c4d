// 8-bit string functions with the Windows calls' results.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/text_functions.h"

int lstrlenA(LPCSTR text) { return text == nullptr ? 0 : int(std::strlen(text)); }

LPSTR lstrcpyA(LPSTR to, LPCSTR from) {
    if (to == nullptr || from == nullptr) return nullptr;
    return std::strcpy(to, from);
}

// Writing starts at the terminating zero already in to, so to must hold finished text with room
// left for from.
LPSTR lstrcatA(LPSTR to, LPCSTR from) {
    if (to == nullptr || from == nullptr) return nullptr;
    return std::strcat(to, from);
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    constexpr int kMaxOutput = 1024;
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, kMaxOutput + 1, format, arguments);
    va_end(arguments);
    if (length < 0) return 0;
    // vsnprintf returns the length before cutting, so a 1500-character result is reported as the
    // 1024 characters actually stored.
    return length > kMaxOutput ? kMaxOutput : length;
}
