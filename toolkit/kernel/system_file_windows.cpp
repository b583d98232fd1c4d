// Windows C run-time file calls; the kernel's open flags and permissions are already theirs.
#include <io.h>

#include "toolkit/kernel/system_file.h"

int systemOpen(const char* name, int32_t crtOpenFlags, int32_t crtPermission) {
    if (name == nullptr) return -1;
    return ::_open(name, crtOpenFlags, crtPermission);
}

int64_t systemRead(int descriptor, void* buffer, uint32_t count) { return ::_read(descriptor, buffer, count); }

int64_t systemWrite(int descriptor, const void* buffer, uint32_t count) {
    return ::_write(descriptor, buffer, count);
}

int64_t systemSeek(int descriptor, int64_t offset, int origin) { return ::_lseeki64(descriptor, offset, origin); }

int systemClose(int descriptor) { return ::_close(descriptor); }
