#include "toolkit/host/tiff_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdarg>

#include "toolkit/host/host_limits.h"

namespace {

TiffFile* recordOf(thandle_t handle) { return static_cast<TiffFile*>(handle); }
std::FILE* fileOf(thandle_t handle) { return recordOf(handle)->file; }

// libtiff tells a failed write in words of its own ("Maximum TIFF file size exceeded" for a full disk,
// when the seek that flushes the buffered strip fails), so the system's reason is kept here for the
// writer to tell instead.
thread_local int lastWriteError = 0;

void keepWriteError(std::FILE* file) {
    if (lastWriteError == 0 && std::ferror(file)) lastWriteError = errno != 0 ? errno : EIO;
}

tmsize_t readFile(thandle_t handle, void* buffer, tmsize_t size) {
    return tmsize_t(std::fread(buffer, 1, size_t(size), fileOf(handle)));
}

tmsize_t writeFile(thandle_t handle, void* buffer, tmsize_t size) {
    const size_t written = std::fwrite(buffer, 1, size_t(size), fileOf(handle));
    if (written != size_t(size)) keepWriteError(fileOf(handle));
    return tmsize_t(written);
}

toff_t seekFile(thandle_t handle, toff_t offset, int origin) {
    if (fseeko(fileOf(handle), off_t(offset), origin) != 0) {
        keepWriteError(fileOf(handle));
        return toff_t(-1);
    }
    return toff_t(ftello(fileOf(handle)));
}

// The file is the caller's to close.
int keepFileOpen(thandle_t) { return 0; }

toff_t fileSize(thandle_t handle) {
    std::FILE* file = fileOf(handle);
    const off_t position = ftello(file);
    if (position < 0 || fseeko(file, 0, SEEK_END) != 0) return 0;
    const off_t size = ftello(file);
    fseeko(file, position, SEEK_SET);
    return size < 0 ? 0 : toff_t(size);
}

// libtiff asks for the view only when it opens a file for reading; without one it reads as before.
int mapView(thandle_t handle, void** base, toff_t* size) {
    TiffFile* file = recordOf(handle);
    struct stat status;
    const int descriptor = fileno(file->file);
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) return 0;
    void* view = mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_SHARED, descriptor, 0);
    if (view == MAP_FAILED) return 0;
    file->view = *base = view;
    file->viewSize = size_t(status.st_size);
    *size = toff_t(status.st_size);
    return 1;
}

void unmapView(thandle_t handle, void* base, toff_t size) {
    munmap(base, size_t(size));
    recordOf(handle)->view = nullptr;
    recordOf(handle)->viewSize = 0;
}

int keepMessage(TIFF*, void* userData, const char*, const char* format, va_list arguments) {
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
    *static_cast<std::string*>(userData) = message;
    return 1;
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

int takeTiffWriteError() {
    const int error = lastWriteError;
    lastWriteError = 0;
    return error;
}

TIFF* openTiffOverFile(TiffFile* file, const char* mode, std::string* error) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kMaxTiffAllocation));
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepMessage, error);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, nullptr);
    TIFF* tiff = TIFFClientOpenExt("image", mode, file, readFile, writeFile, seekFile, keepFileOpen, fileSize, mapView,
                                   unmapView, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

void releaseReadPages(TiffFile* file) {
    if (file->view != nullptr) madvise(file->view, file->viewSize, MADV_DONTNEED);
}
