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

namespace {

int openRetried(const char* name, int flags, mode_t mode) {
    int descriptor;
    do {
        descriptor = ::open(name, flags, mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// Empties a regular file opened for writing, as the truncating open would have; other files are left
// as the truncating open leaves them. Speed: a file that is empty already, such as the temporary file
// a host has just made for its output, is not truncated again, which on some file systems would have
// the close write the whole new file out at once.
bool emptyAsTruncated(int descriptor) {
    struct stat status;
    if (::fstat(descriptor, &status) != 0) return false;
    if (!S_ISREG(status.st_mode) || status.st_size == 0) return true;
    int result;
    do {
        result = ::ftruncate(descriptor, 0);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace

int systemOpen(const char* name, int32_t crtOpenFlags, int32_t crtPermission) {
    if (name == nullptr) return -1;
    const int flags = translateOpenFlags(crtOpenFlags);
    const mode_t mode = translatePermission(crtPermission);
    if ((flags & O_TRUNC) == 0 || (flags & O_ACCMODE) == O_RDONLY) return remembered(openRetried(name, flags, mode));
    const int descriptor = openRetried(name, flags & ~O_TRUNC, mode);
    if (descriptor < 0) return remembered(descriptor);
    if (emptyAsTruncated(descriptor)) return descriptor;
    rememberSystemError(errno);
    ::close(descriptor);
    return -1;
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
