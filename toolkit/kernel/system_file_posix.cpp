// POSIX file calls, with the Windows C run-time's flag values translated to the system's own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kernel/kernel_services.h"
#include "toolkit/kernel/kernel_last_error.h"
#include "toolkit/kernel/system_file.h"

namespace {

constexpr int32_t kCrtAccessMask = 0x3;
constexpr int32_t kCrtWriteOnly = 0x1;
constexpr int32_t kCrtAppend = 0x8;
constexpr int32_t kCrtExclusive = 0x400;

int translateOpenFlags(int32_t crt) {
    int flags = O_CLOEXEC;
    switch (crt & kCrtAccessMask) {
        case kOpenReadWrite: flags |= O_RDWR; break;
        case kCrtWriteOnly: flags |= O_WRONLY; break;
        default: flags |= O_RDONLY; break;
    }
    if (crt & kOpenCreate) flags |= O_CREAT;
    if (crt & kOpenTruncate) flags |= O_TRUNC;
    if (crt & kCrtExclusive) flags |= O_EXCL;
    if (crt & kCrtAppend) flags |= O_APPEND;
    return flags;  // binary (0x8000) has no meaning here: POSIX files are never translated
}

// Windows files are always readable; its write permission makes a new file writable as well.
mode_t translatePermission(int32_t crt) {
    mode_t mode = S_IRUSR | S_IRGRP | S_IROTH;
    if (crt & kPermissionWrite) mode |= S_IWUSR | S_IWGRP | S_IWOTH;
    return mode;
}

template <typename Result>
Result remembered(Result result) {
    if (result < 0) rememberSystemError(errno);
    return result;
}

}  // namespace

int systemOpen(const char* name, int32_t crtOpenFlags, int32_t crtPermission) {
    if (name == nullptr) return -1;
    int descriptor;
    do {
        descriptor = ::open(name, translateOpenFlags(crtOpenFlags), translatePermission(crtPermission));
    } while (descriptor < 0 && errno == EINTR);
    return remembered(descriptor);
}

int64_t systemRead(int descriptor, void* buffer, uint32_t count) {
    ssize_t n;
    do {
        n = ::read(descriptor, buffer, count);
    } while (n < 0 && errno == EINTR);
    return remembered(n);
}

int64_t systemWrite(int descriptor, const void* buffer, uint32_t count) {
    ssize_t n;
    do {
        n = ::write(descriptor, buffer, count);
    } while (n < 0 && errno == EINTR);
    return remembered(n);
}

int64_t systemSeek(int descriptor, int64_t offset, int origin) {
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return -1;
    return remembered(::lseek(descriptor, offset, kWhence[origin]));
}

int systemClose(int descriptor) { return remembered(::close(descriptor)); }
