// Helpers for the reading-path checks.
#include "tests/audit_psread/audit_files.h"

#include <cstring>

#include "filter/entry_points.h"
#include "kernel/kernel_services.h"

std::string epsLines(const std::vector<std::string>& lines) {
    std::vector<std::string> all = {"%!PS-Adobe-3.0 EPSF-3.0"};
    all.insert(all.end(), lines.begin(), lines.end());
    return crlfLines(all);
}

// The bytes are on disk before the kernel opens the file by name. A failed open is not reported
// here, so a test checks handle() itself; zero counts as a valid handle.
OpenedBytes::OpenedBytes(const std::string& bytes) {
    writeFileBytes(file_.path(), bytes);
    handle_ = KernelOpen(file_.c_str(), kOpenBinary, kPermissionRead);
}

// The handle goes before the file it names is removed.
OpenedBytes::~OpenedBytes() {
    if (handle_ >= 0) KernelClose(handle_);
}

// A seek by zero bytes returns the current position without moving it.
int32_t OpenedBytes::position() const { return KernelSeek(handle_, 0, kSeekFromCurrent); }

Identified identifyBytes(const std::string& bytes) {
    const OpenedBytes file(bytes);
    Identified out = {};
    // Marked before the call, so a field left alone differs from one set to zero; the unsigned
    // imageSize then holds 4294967289.
    out.info.format = out.info.width = out.info.height = out.info.bitsPerPixel = kUnset;
    out.info.imageSize = uint32_t(kUnset);
    std::strcpy(out.info.compression, "unset");
    FltInfoRequest request = {};
    request.fileHandle = file.handle();
    request.fileInfo = &out.info;
    out.result = fltInfo(&request);
    out.position = file.position();
    return out;
}
