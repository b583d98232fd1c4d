// Kernel files of the tests, and fltInfo on a byte string.
#include "tests/support/opened_files.h"

#include <cstring>

#include "filter/entry_points.h"
#include "kernel/kernel_services.h"
#include "toolkit/harness/filter_requests.h"

KernelFile::KernelFile(const std::string& path) : handle_(KernelOpen(path.c_str(), kOpenBinary, kPermissionRead)) {}

KernelFile::~KernelFile() {
    // A negative handle means the open failed, so there is nothing to close.
    if (handle_ >= 0) KernelClose(handle_);
}

// Seeking by 0 from the current place reports the position without moving it.
int32_t KernelFile::position() const { return KernelSeek(handle_, 0, kSeekFromCurrent); }

namespace {

const std::string& filledPath(const TempFile& file, const std::string& bytes) {
    writeFileBytes(file.path(), bytes);
    return file.path();
}

}  // namespace

// The path is handed on only after the bytes are written, as input_ opens it at once.
OpenedBytes::OpenedBytes(const std::string& bytes) : input_(filledPath(file_, bytes)) {}

Identified identifyBytes(const std::string& bytes) {
    const OpenedBytes file(bytes);
    Identified out = {};
    // The markers replace the zeros set above, so a field that fltInfo sets to 0 differs from one
    // it never touched.
    out.info.format = out.info.width = out.info.height = out.info.bitsPerPixel = kUnset;
    out.info.imageSize = uint32_t(kUnset);
    std::strcpy(out.info.compression, kUnsetText);
    FltInfoRequest request = infoRequestFor(file.handle(), &out.info);
    out.result = fltInfo(&request);
    // Must be read while file is alive, since its destructor closes the handle.
    out.position = file.position();
    return out;
}
