// The operating system's own words for why a call failed, for messages such as
// "out.eps: cannot create the file: No space left on device".
#pragma once

#include <cstdint>
#include <string>

// The text for an errno value of the C run-time (both systems).
std::string runtimeErrorText(int errorNumber);
// errno for a write, flush or close that just failed. Natively errno itself. Windows' run-time (wine's,
// at least) reports a write that stored fewer bytes than asked, as on a full disk, as EINVAL with no
// Windows error kept, and a close that could not flush with errno 0: both are told as ENOSPC then, and a
// Windows error of a full disk likewise.
int errnoOfFailedWrite();
// The text for a code as the kernel keeps it: errno off Windows, a Windows error code on it
// (FormatMessageA); empty for 0.
std::string systemErrorText(int32_t code);
#if defined(_WIN32)
// The text for GetLastError() of the Windows call that just failed.
std::string lastWindowsErrorText();
#endif
