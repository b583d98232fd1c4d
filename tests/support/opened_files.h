// Files the tests open through the kernel, and what fltInfo makes of a byte string.
#pragma once

#include <cstdint>
#include <string>

#include "filter/host_records.h"
#include "tests/support/test_files.h"

// A file opened for reading through the kernel, closed when the object goes.
class KernelFile {
public:
    explicit KernelFile(const std::string& path);
    ~KernelFile();
    KernelFile(const KernelFile&) = delete;
    KernelFile& operator=(const KernelFile&) = delete;
    int32_t handle() const { return handle_; }
    int32_t position() const;

private:
    int32_t handle_;
};

// A file made of the given bytes and opened for reading through the kernel; both go with the object.
class OpenedBytes {
public:
    explicit OpenedBytes(const std::string& bytes);
    OpenedBytes(const OpenedBytes&) = delete;
    OpenedBytes& operator=(const OpenedBytes&) = delete;
    int32_t handle() const { return input_.handle(); }
    int32_t position() const { return input_.position(); }
    const std::string& path() const { return file_.path(); }

private:
    TempFile file_;  // declared first, so the handle goes before the file it names is removed
    KernelFile input_;
};

// What fltInfo makes of a byte string: its result, the record (fields it leaves alone keep kUnset and
// kUnsetText) and the file position afterwards.
constexpr int32_t kUnset = -7;
constexpr char kUnsetText[] = "unset";

struct Identified {
    int32_t result;
    FltFileInfo info;
    int32_t position;
};

Identified identifyBytes(const std::string& bytes);
