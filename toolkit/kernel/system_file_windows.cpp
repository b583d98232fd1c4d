// Windows C run-time file calls; the kernel's open flags and permissions are already theirs.
#include <errno.h>
#include <io.h>
#include <stdlib.h>
#include <windows.h>

#include "toolkit/kernel/kernel_last_error.h"
#include "toolkit/kernel/system_file.h"

namespace {

// The run-time keeps the Windows error behind a failed call; a failure it found itself (its own table
// of descriptors full, a bad argument) has none, and is given the Windows code that means the same.
int32_t windowsErrorOf(int crtError, unsigned long systemError) {
    if (systemError != 0) return int32_t(systemError);
    switch (crtError) {
        case EMFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case ENOSPC: return ERROR_DISK_FULL;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case EACCES: return ERROR_ACCESS_DENIED;
        case EEXIST: return ERROR_FILE_EXISTS;
        case EBADF: return ERROR_INVALID_HANDLE;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        default: return ERROR_INVALID_PARAMETER;
    }
}

template <typename Result>
Result remembered(Result result) {
    if (result < 0) rememberSystemError(windowsErrorOf(errno, _doserrno));
    return result;
}

// Each call starts without a stale Windows code, so that a failure the run-time found itself is not
// told as an earlier one.
void forgetEarlierError() { _doserrno = 0; }

}  // namespace

int systemOpen(const char* name, int32_t crtOpenFlags, int32_t crtPermission) {
    if (name == nullptr) return -1;
    forgetEarlierError();
    return remembered(::_open(name, crtOpenFlags, crtPermission));
}

int64_t systemRead(int descriptor, void* buffer, uint32_t count) {
    forgetEarlierError();
    return remembered(int64_t(::_read(descriptor, buffer, count)));
}

int64_t systemWrite(int descriptor, const void* buffer, uint32_t count) {
    forgetEarlierError();
    errno = 0;
    const int64_t written = ::_write(descriptor, buffer, count);
    // Wine's run-time tells a write that stored fewer bytes than asked (a full disk) as EINVAL with no
    // Windows code: our arguments are valid, so that is the disk that is full.
    if (written < 0 && errno == EINVAL && _doserrno == 0) {
        rememberSystemError(ERROR_DISK_FULL);
        return written;
    }
    return remembered(written);
}

int64_t systemSeek(int descriptor, int64_t offset, int origin) {
    forgetEarlierError();
    return remembered(::_lseeki64(descriptor, offset, origin));
}

int systemClose(int descriptor) {
    forgetEarlierError();
    return remembered(::_close(descriptor));
}
