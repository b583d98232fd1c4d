#include "toolkit/host/refusal_reasons.h"

#include <cstring>
#include <fstream>
#include <vector>

#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "preview/eps_binary_header.h"
#include "psread/file_identification.h"
#include "psread/reading_limits.h"
#include "toolkit/harness/file_description.h"
#include "toolkit/host/result_messages.h"
#include "toolkit/tiff/first_directory.h"
#include "toolkit/tiff/kernel_stream.h"

const char kSizeBeyond32Bits[] = "an image whose size does not fit 32 bits";

namespace {

const char kNoHexImage[] = "PostScript without a hexadecimal image this filter reads";
const char kNotWithoutRunning[] = "PostScript whose image this filter cannot read without running it";
const char kUnreadablePreview[] = "binary-header EPS whose TIFF preview this filter cannot read";
// The longest statement the module reads, with its zero: the image call lies within this many bytes
// before the position fltInfo leaves.
constexpr int64_t kLongestStatement = kStatementBufferSize;

std::string bitsNotSupported(uint32_t bits) { return std::to_string(bits) + " bits per sample not supported"; }

bool readAt(std::ifstream& file, uint64_t offset, void* into, size_t count) {
    file.clear();
    file.seekg(std::streamoff(offset));
    file.read(static_cast<char*>(into), std::streamsize(count));
    return size_t(file.gcount()) == count;
}

std::string compressionByName(uint32_t code) {
    switch (code) {
        case 1: return "no compression";
        case 2: return "CCITT RLE compression";
        case 3: return "CCITT G3 compression";
        case 4: return "CCITT G4 compression";
        case 5: return "LZW compression";
        case 6: return "old-style JPEG compression";
        case 7: return "JPEG compression";
        case 8:
        case 32946: return "Deflate compression";
        case 32773: return "PackBits compression";
        case 34712: return "JPEG 2000 compression";
        default: return "compression " + std::to_string(code);
    }
}

std::string colourByName(uint32_t photometric, uint32_t samples) {
    switch (photometric) {
        case 0:
        case 1: return samples == 1 ? "" : "grey with " + std::to_string(samples) + " samples per pixel";
        case 2: return samples == 3 ? "" : "RGB with " + std::to_string(samples) + " samples per pixel";
        case 3: return samples == 1 ? "" : "a palette with " + std::to_string(samples) + " samples per pixel";
        case 4: return "a transparency mask";
        case 5: return "CMYK colour";
        case 6: return "YCbCr colour";
        case 8: return "CIELab colour";
        default: return "colour kind " + std::to_string(photometric);
    }
}

// The preview's first directory, read through the kernel by the companion's own rules; false when
// there is none to read.
bool readPreviewLayout(const std::string& path, const TiffWindow& window, StatedLayout* layout) {
    const int32_t handle = KernelOpen(path.c_str(), kOpenBinary | kOpenReadOnly, kPermissionRead);
    if (handle < 0) return false;
    KernelStream section;
    const bool read =
        openKernelSection(handle, window.offset, window.length, &section) && readStatedLayout(&section, layout);
    KernelClose(handle);
    return read;
}

std::string explainPreview(std::ifstream& file, const std::string& path, const uint8_t* header) {
    const TiffWindow window = tiffWindowOf(header);
    if (window.offset == 0 || window.length == 0) return std::string(kUnreadablePreview) + " (no TIFF preview)";
    // The preview's own directory may well lie inside the file while its stated length does not.
    file.clear();
    file.seekg(0, std::ios::end);
    const uint64_t fileSize = uint64_t(std::streamoff(file.tellg()));
    if (uint64_t(window.offset) + window.length > fileSize)
        return std::string(kUnreadablePreview) + " (its stated place runs past the end of the file)";
    StatedLayout layout;
    if (!readPreviewLayout(path, window, &layout)) return std::string(kUnreadablePreview) + " (a damaged TIFF header)";
    const uint32_t bits = layout.bitsPerSample;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return bitsNotSupported(bits);
    std::string details = compressionByName(layout.compression);
    const std::string colour = colourByName(layout.photometric, layout.samplesPerPixel);
    if (!colour.empty()) details += ", " + colour;
    if (layout.planarConfig == 2 && layout.samplesPerPixel > 1) details += ", planar layout";
    if (layout.tiled) details += ", tiled layout";
    return std::string(kUnreadablePreview) + " (" + details + ")";
}

// The first bytes decide which of the two kinds the file claims to be.
std::string explainByHeader(const std::string& path, bool wider) {
    std::ifstream file(path, std::ios::binary);
    uint8_t header[kBinaryHeaderSize] = {};
    file.read(reinterpret_cast<char*>(header), sizeof header);
    const size_t got = size_t(file.gcount());
    if (got == sizeof header && hasBinaryMagic(header)) return explainPreview(file, path, header);
    if (got >= 4 && std::memcmp(header, kPostScriptSignature, sizeof kPostScriptSignature) == 0)
        return wider ? kNotWithoutRunning : kNoHexImage;
    return "";
}

bool isDelimiter(char c) { return std::strchr(" \t\r\n\f\v\0/{}[]()<>%", c) != nullptr; }

// The words of the image statement: the bytes before the position fltInfo leaves behind it.
std::vector<std::string> statementWordsBefore(const std::string& path, int64_t end) {
    std::ifstream file(path, std::ios::binary);
    const int64_t start = end > kLongestStatement ? end - kLongestStatement : 0;
    std::string bytes(size_t(end - start), '\0');
    if (!readAt(file, uint64_t(start), &bytes[0], bytes.size())) return {};
    std::vector<std::string> words;
    std::string word;
    for (char c : bytes) {
        if (!isDelimiter(c)) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Where fltInfo leaves the file: just behind the image statement.
int64_t positionAfterImageStatement(const FilterModule& module, const std::string& path) {
    FltFileInfo info = {};
    int64_t position = -1;
    describeFile(module, path.c_str(), &info, &position);
    return position;
}

// The bits per sample behind a bits per pixel the loader refused. fltInfo reports the bits times the
// components for 8 bits and the bits alone otherwise; the image call tells how many components there
// are. 0 when it cannot be told.
uint32_t bitsPerSample(const FilterModule& module, const std::string& path, const FltFileInfo& info) {
    const uint32_t bitsPerPixel = uint32_t(info.bitsPerPixel);
    const int64_t end = positionAfterImageStatement(module, path);
    const std::vector<std::string> words = end > 0 ? statementWordsBefore(path, end) : std::vector<std::string>();
    for (size_t i = words.size(); i-- > 0;) {
        if (words[i] == "image") return bitsPerPixel;
        if (words[i] == "colorimage") {
            const uint32_t components = i > 0 ? uint32_t(std::atoi(words[i - 1].c_str())) : 0;
            if (components == 0) break;
            return bitsPerPixel == 8 * components ? 8 : bitsPerPixel;
        }
    }
    // Without the call: only 8 bits give multiples of 8 beyond 8.
    return bitsPerPixel % 8 != 0 || bitsPerPixel < 8 ? bitsPerPixel : 0;
}

}  // namespace

std::string explainInfoRefusal(const std::string& path, int32_t result, bool wider) {
    if (result != ResultNotRecognized && result != ResultBadFormat) return "";
    return explainByHeader(path, wider);
}

std::string tellInfoRefusal(const std::string& path, int32_t result, bool wider) {
    return describeRefusal(explainInfoRefusal(path, result, wider), result);
}

std::string explainLoadRefusal(const FilterModule& module, const std::string& path, const FltFileInfo& info,
                               int32_t result) {
    if (result != ResultBadFormat) return "";
    if (info.format == FormatEpsPreview) return explainByHeader(path, module.wider);
    // The wider reading described the image and then could not know its samples.
    if (module.wider) return kNotWithoutRunning;
    const uint32_t bits = bitsPerSample(module, path, info);
    if (bits == 0 || bits == 1 || bits == 4 || bits == 8) return "";
    return bitsNotSupported(bits);
}

uint64_t paddedImageBytes(const FltFileInfo& info) {
    if (info.width < 0 || info.height < 0 || info.bitsPerPixel < 0) return info.imageSize;
    const uint64_t wordsPerRow = (uint64_t(info.width) * uint64_t(info.bitsPerPixel) + 31) / 32;
    return wordsPerRow * 4 * uint64_t(info.height);
}

bool imageSizeFits(const FltFileInfo& info) { return paddedImageBytes(info) <= 0xFFFFFFFFull; }
