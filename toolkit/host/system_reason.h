// The operating system's own words for why a call failed, for messages such as
// "out.eps: cannot create the file: No space left on device".
#pragma once

#include <cstdint>
#include <string>

// The text for an errno value of the C run-time (both systems).
std::string runtimeErrorText(int errorNumber);
// The text for a code as the kernel keeps it: errno off Windows, a Windows error code on it
// (FormatMessageA); empty for 0.
std::string systemErrorText(int32_t code);
#if defined(_WIN32)
// The text for GetLastError() of the Windows call that just failed.
std::string lastWindowsErrorText();
#endif
