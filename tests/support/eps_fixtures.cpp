/*
 * Composes EPS texts as lists of lines joined with CR LF, and runs fltInfo on byte strings by way
 * of a real file. The text builders end in crlfLines, and imageCallEps then adds its data
 * unchanged. For identification the bytes go into a temporary file, the kernel opens it, and the
 * result, the record and the file position are gathered before the handle closes.
 */
#include "tests/support/eps_fixtures.h"

#include <cstring>
#include <random>

#include "filter/entry_points.h"
#include "kernel/kernel_services.h"
#include "tests/support/test_files.h"
#include "tests/support/writer_layout.h"
#include "toolkit/host/filter_requests.h"

namespace {

const char kHeaderLine[] = "%!PS-Adobe-3.0 EPSF-3.0";

}  // namespace

std::string epsWithLines(const std::vector<std::string>& lines) {
    std::vector<std::string> all = {kHeaderLine};
    all.insert(all.end(), lines.begin(), lines.end());
    return crlfLines(all);
}

std::string writerLayoutEps(int32_t width, int32_t height, const ByteRows& rows) {
    // The bounding box is the size times 1.25 in whole numbers, rounded down: a width of 10 gives
    // 12, and 3 gives 3. The product must fit 32 bits.
    std::vector<std::string> lines =
        headerLines(std::to_string(width), std::to_string(height), std::to_string(width * 1250 / 1000),
                    std::to_string(height * 1250 / 1000));
    for (const std::vector<uint8_t>& row : rows) {
        const std::vector<std::string> rowText = rowLines(row);
        lines.insert(lines.end(), rowText.begin(), rowText.end());
    }
    lines.insert(lines.end(), trailerLines().begin(), trailerLines().end());
    return crlfLines(lines);
}

std::string imageCallEps(int32_t width, int32_t height, int32_t bits, const std::string& data,
                         const std::string& operatorWords) {
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    // The data starts on a fresh line, because epsWithLines has ended the call with CR LF. Size 2
    // x 3 at 8 bits begins "2 3 8 [2 0 0 -3 0 3]".
    return epsWithLines({w + " " + h + " " + std::to_string(bits) + " [" + w + " 0 0 -" + h + " 0 " + h +
                         "] {currentfile picstr readhexstring pop} " + operatorWords}) +
           data;
}

ByteRows randomRows(int32_t width, int32_t height, uint32_t seed) {
    std::mt19937 generator(seed);
    ByteRows rows(static_cast<size_t>(height), std::vector<uint8_t>(static_cast<size_t>(width)));
    for (std::vector<uint8_t>& row : rows) {
        // Takes the low eight bits of each draw; the engine's sequence is fixed by the C++
        // standard, so a seed gives the same bytes everywhere.
        for (uint8_t& byte : row) byte = uint8_t(generator());
    }
    return rows;
}

KernelFile::KernelFile(const std::string& path) : handle_(KernelOpen(path.c_str(), kOpenBinary, kPermissionRead)) {}

KernelFile::~KernelFile() {
    if (handle_ >= 0) KernelClose(handle_);
}

int32_t KernelFile::position() const { return KernelSeek(handle_, 0, kSeekFromCurrent); }

namespace {

const std::string& filledPath(const TempFile& file, const std::string& bytes) {
    writeFileBytes(file.path(), bytes);
    return file.path();
}

}  // namespace

// The file must be filled before KernelOpen sees it, so the writing happens inside the initializer
// of input_.
OpenedBytes::OpenedBytes(const std::string& bytes) : input_(filledPath(file_, bytes)) {}

Identified identifyBytes(const std::string& bytes) {
    const OpenedBytes file(bytes);
    Identified out = {};
    out.info.format = out.info.width = out.info.height = out.info.bitsPerPixel = kUnset;
    out.info.imageSize = uint32_t(kUnset);
    std::strcpy(out.info.compression, kUnsetText);
    FltInfoRequest request = infoRequestFor(file.handle(), &out.info);
    out.result = fltInfo(&request);
    out.position = file.position();
    return out;
}
