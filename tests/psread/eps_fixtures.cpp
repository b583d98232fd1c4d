/*
 * Builds the inputs of the EPS tests: whole files as text, and the pixel rows that go into them.
 * The text builders gather lines without line ends and leave every CR LF to crlfLines, and the
 * image call reuses the plain header-and-lines form, with its samples appended behind the last
 * line end. KernelFile stands apart and owns one read handle for its lifetime.
 */
#include "tests/psread/eps_fixtures.h"

#include <random>

#include "kernel/kernel_services.h"
#include "tests/support/test_files.h"

namespace {

const char kHeaderLine[] = "%!PS-Adobe-3.0 EPSF-3.0";
constexpr size_t kDigitsPerLine = 120;

// The high nibble comes first, so 0xAF gives "AF". The caller keeps from + count within bytes; a
// count of 0 gives an empty line.
std::string hexLine(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string line;
    for (size_t i = from; i < from + count; ++i) {
        line += kDigits[bytes[i] >> 4];
        line += kDigits[bytes[i] & 15];
    }
    return line;
}

}  // namespace

std::string epsWithLines(const std::vector<std::string>& lines) {
    std::vector<std::string> all = {kHeaderLine};
    all.insert(all.end(), lines.begin(), lines.end());
    return crlfLines(all);
}

std::string writerLayoutEps(int32_t width, int32_t height, const ByteRows& rows) {
    // Integer division drops the fraction: 100 becomes 125 and 7 becomes 8. The product is formed
    // in 32 bits, which holds for sizes up to 1717986.
    const int32_t scaledWidth = width * 1250 / 1000;
    const int32_t scaledHeight = height * 1250 / 1000;
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    const std::string sw = std::to_string(scaledWidth);
    const std::string sh = std::to_string(scaledHeight);
    std::vector<std::string> lines = {
        kHeaderLine,
        "%%TemplateBox:0 0 " + w + " " + h,
        "%%BoundingBox: 0 0 " + sw + " " + sh,
        "%%PageOrigin:0 0",
        "/width " + w + " def",
        "/height " + h + " def",
        "/pixwidth " + sw + " def",
        "/pixheight " + sh + " def",
        "/picstr width string def",
        "/dopic {",
        "gsave",
        "width height 8",
        "[width 0 0 height neg 0 height]",
        "{currentfile picstr readhexstring pop}",
        "image",
        "grestore",
        "} def",
        "pixwidth pixheight scale",
        "dopic",
    };
    const size_t bytesPerLine = kDigitsPerLine / 2;
    for (const std::vector<uint8_t>& row : rows) {
        size_t done = 0;
        // A 100-byte row gives one line of 120 digits here and leaves 40 bytes for the push after
        // the loop.
        while (row.size() - done >= bytesPerLine) {
            lines.push_back(hexLine(row, done, bytesPerLine));
            done += bytesPerLine;
        }
        lines.push_back(hexLine(row, done, row.size() - done));
    }
    lines.push_back("%%Trailer");
    lines.push_back("showpage");
    return crlfLines(lines);
}

std::string imageCallEps(int32_t width, int32_t height, int32_t bits, const std::string& data,
                         const std::string& operatorWords) {
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    return epsWithLines({w + " " + h + " " + std::to_string(bits) + " [" + w + " 0 0 -" + h + " 0 " + h +
                         "] {currentfile picstr readhexstring pop} " + operatorWords}) +
           data;
}

ByteRows randomRows(int32_t width, int32_t height, uint32_t seed) {
    // One generator runs through the whole image, so later rows continue its sequence instead of
    // repeating the first.
    std::mt19937 generator(seed);
    ByteRows rows(static_cast<size_t>(height), std::vector<uint8_t>(static_cast<size_t>(width)));
    for (std::vector<uint8_t>& row : rows) {
        for (uint8_t& byte : row) byte = uint8_t(generator());
    }
    return rows;
}

KernelFile::KernelFile(const std::string& path) : handle_(KernelOpen(path.c_str(), kOpenBinary, kPermissionRead)) {}

KernelFile::~KernelFile() {
    // A negative handle means the open failed, and there is nothing to close.
    if (handle_ >= 0) KernelClose(handle_);
}

// Seeking by 0 from the current place reports the position without moving it.
int32_t KernelFile::position() const { return KernelSeek(handle_, 0, kSeekFromCurrent); }
