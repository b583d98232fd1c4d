// EPS texts made in the tests: the layout the module's writer produces, and small hand-made files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filter/host_records.h"
#include "tests/support/test_files.h"

using ByteRows = std::vector<std::vector<uint8_t>>;

// The header line followed by lines, every line ending in CR LF.
std::string epsWithLines(const std::vector<std::string>& lines);

// Exactly what the writer makes of an 8-bit image: its 19 program lines, each row as upper-case hex
// lines of at most 120 digits (a row of a multiple of 60 bytes ends with an empty line), the trailer.
std::string writerLayoutEps(int32_t width, int32_t height, const ByteRows& rows);

// A one-line image call «W H B [W 0 0 -H 0 H] {...} image» followed by the given data text as is;
// operatorWords ends the call: "image", or "false 3 colorimage" and the like.
std::string imageCallEps(int32_t width, int32_t height, int32_t bits, const std::string& data,
                         const std::string& operatorWords = "image");

// Rows of pseudo-random bytes, the same for the same seed.
ByteRows randomRows(int32_t width, int32_t height, uint32_t seed);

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
