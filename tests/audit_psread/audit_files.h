// Small files for the reading-path checks: EPS texts line by line, a kernel handle on a file, and
// identification of a byte string as fltInfo sees it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filter/host_records.h"
#include "tests/support/test_files.h"

// The header line, then each line, every one ending in CR LF.
std::string epsLines(const std::vector<std::string>& lines);

// A file made of the given bytes and opened for reading through the kernel; both go with the object.
class OpenedBytes {
public:
    explicit OpenedBytes(const std::string& bytes);
    ~OpenedBytes();
    OpenedBytes(const OpenedBytes&) = delete;
    OpenedBytes& operator=(const OpenedBytes&) = delete;
    int32_t handle() const { return handle_; }
    int32_t position() const;
    const std::string& path() const { return file_.path(); }

private:
    TempFile file_;
    int32_t handle_;
};

constexpr int32_t kUnset = -7;

struct Identified {
    int32_t result;
    FltFileInfo info;  // fields the resolver leaves alone keep kUnset and "unset"
    int32_t position;
};

Identified identifyBytes(const std::string& bytes);
