/*
 * Wraps the system's open, read, write and close calls so that callers see the same results and
 * errno values on Windows and POSIX. The small system functions hide the differing names and
 * types; above them, opening, reading and writing are repeated when a signal interrupts them.
 * copyAll is built on readSome and writeAll and adds a limit on the bytes copied.
 */
#include "toolkit/host/descriptor_io.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "toolkit/host/host_limits.h"
#include "toolkit/host/system_reason.h"

namespace {

#if defined(_WIN32)
// Added to the flags in openRetried: no line-end translation, and no inheritance by child
// processes.
constexpr int kBinary = _O_BINARY | _O_NOINHERIT;
int systemOpen(const char* path, int flags, int mode) { return ::_open(path, flags, mode); }
int systemRead(int descriptor, void* buffer, size_t count) {
    // The run-time takes an unsigned count and returns an int, so a request is cut to 1 GiB, which
    // fits both. A shortened transfer is harmless to writeAll, which goes on with the rest.
    return ::_read(descriptor, buffer, unsigned(count > (1u << 30) ? (1u << 30) : count));
}
int systemWrite(int descriptor, const void* bytes, size_t count) {
    return ::_write(descriptor, bytes, unsigned(count > (1u << 30) ? (1u << 30) : count));
}
#else
constexpr int kBinary = O_CLOEXEC;
constexpr int kOwnerReadWrite = S_IRUSR | S_IWUSR;
int systemOpen(const char* path, int flags, int mode) { return ::open(path, flags, mode); }
ssize_t systemRead(int descriptor, void* buffer, size_t count) { return ::read(descriptor, buffer, count); }
ssize_t systemWrite(int descriptor, const void* bytes, size_t count) { return ::write(descriptor, bytes, count); }
#endif

int openRetried(const std::string& path, int flags, int mode) {
    int descriptor;
    do {
        descriptor = systemOpen(path.c_str(), flags | kBinary, mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

}  // namespace

int openForReading(const std::string& path) { return openRetried(path, O_RDONLY, 0); }

int openExistingWriteOnly(const std::string& path) { return openRetried(path, O_WRONLY, 0); }

int openForRewriting(const std::string& path) { return openRetried(path, O_WRONLY | O_TRUNC, 0); }

#if defined(_WIN32)

namespace {

// Callers read errno only, so the codes of CreateFileA are mapped to their nearest errno values; a
// code not listed becomes EINVAL.
int errnoOfWindowsError(DWORD error) {
    switch (error) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        default: return EINVAL;
    }
}

}  // namespace

// Opened with delete sharing, so that the clean-up on Ctrl-C can remove the file while a thread still
// writes it.
int createNewFile(const std::string& path) {
    // CREATE_NEW makes the test for an existing name and the creation one step, as O_CREAT with
    // O_EXCL does on POSIX.
    const HANDLE handle =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errnoOfWindowsError(GetLastError());
        return -1;
    }
    // On success the descriptor owns the handle, and closing it closes both. On failure the handle
    // is still ours and must be closed here, with errno set after that call so that it stands.
    const int descriptor = ::_open_osfhandle(intptr_t(handle), _O_RDWR | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        errno = EMFILE;
    }
    return descriptor;
}

#else

int createNewFile(const std::string& path) { return openRetried(path, O_RDWR | O_CREAT | O_EXCL, kOwnerReadWrite); }

#endif

int duplicateDescriptor(int descriptor) {
#if defined(_WIN32)
    const int copy = ::_dup(descriptor);
    if (copy >= 0) useBinaryMode(copy);
    return copy;
#else
    // Takes the lowest free number and sets close-on-exec on the copy, which a plain dup would
    // leave off.
    return ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
#endif
}

int64_t readSome(int descriptor, void* buffer, size_t count) {
    int64_t n;
    do {
        n = systemRead(descriptor, buffer, count);
    } while (n < 0 && errno == EINTR);
    return n;
}

bool writeAll(int descriptor, const void* bytes, size_t count) {
    const char* next = static_cast<const char*>(bytes);
    while (count > 0) {
        // One call may store only part of the bytes, so the loop moves on by what was stored until
        // count reaches 0. A count of 0 succeeds without a call.
        const int64_t n = systemWrite(descriptor, next, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that stores nothing and names no error: the device is full.
            errno = n == 0 ? ENOSPC : errnoOfFailedWrite();
            return false;
        }
        next += n;
        count -= size_t(n);
    }
    return true;
}

int closeDescriptor(int descriptor) {
#if defined(_WIN32)
    return ::_close(descriptor);
#else
    // A close interrupted by a signal has still released the descriptor: it must not be retried.
    return ::close(descriptor);
#endif
}

void useBinaryMode(int descriptor) {
#if defined(_WIN32)
    ::_setmode(descriptor, _O_BINARY);
#else
    (void)descriptor;
#endif
}

CopyFailure copyAll(int from, int to, uint64_t limit) {
    std::vector<char> block(kIoBlockSize);
    uint64_t copied = 0;
    for (;;) {
        const int64_t n = readSome(from, block.data(), block.size());
        if (n < 0) return CopyFailure::Reading;
        if (n == 0) return CopyFailure::None;
        copied += uint64_t(n);
        // Tested before the write, so the target never receives more than limit bytes, though it
        // may hold the blocks before. With a limit of 300000 and full blocks of 262144, the first
        // is written and the second, bringing the total to 524288, ends the copy as TooLong. A
        // source of exactly limit bytes succeeds.
        if (copied > limit) return CopyFailure::TooLong;
        if (!writeAll(to, block.data(), size_t(n))) return CopyFailure::Writing;
    }
}
