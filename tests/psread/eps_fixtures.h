// EPS texts made in the tests: the layout the module's writer produces, and small hand-made files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
