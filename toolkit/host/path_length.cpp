#include "toolkit/host/path_length.h"

#if defined(_WIN32)
#include <windows.h>
#endif

std::string pathLengthRefusal(const std::string& name) {
#if defined(_WIN32)
    if (name == "-") return "";
    char ignored[1];
    // Without room for the result this gives the full path's length with its terminating zero.
    const DWORD needed = GetFullPathNameA(name.c_str(), 0, ignored, nullptr);
    const size_t length = needed > 0 ? size_t(needed - 1) : name.size();
    if (length < MAX_PATH) return "";
    return name + ": the path is " + std::to_string(length) + " characters long; Windows takes at most " +
           std::to_string(MAX_PATH - 1);
#else
    (void)name;
    return "";
#endif
}
