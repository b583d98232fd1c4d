#include "toolkit/host/image_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "toolkit/host/pnm_reader.h"
#if defined(ZP_HOST_HAS_PNG)
#include "toolkit/host/png_reader.h"
#endif

namespace {

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

std::unique_ptr<ImageReader> openImageReader(const std::string& path, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = std::string("cannot open the file: ") + std::strerror(errno);
        return nullptr;
    }
    unsigned char start[8] = {};
    const size_t got = std::fread(start, 1, sizeof start, file);
    std::rewind(file);
    if (got >= 2 && start[0] == 'P') return openPnmReader(file, error);
    if (got == sizeof start && std::memcmp(start, kPngSignature, sizeof start) == 0) {
#if defined(ZP_HOST_HAS_PNG)
        return openPngReader(file, error);
#else
        std::fclose(file);
        *error = "PNG files are not supported in this build; use PGM or PPM";
        return nullptr;
#endif
    }
    std::fclose(file);
    *error = "unsupported image format (PGM, PPM or PNG expected)";
    return nullptr;
}
