#include "toolkit/host/image_writer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "toolkit/host/pnm_writer.h"
#if defined(ZP_HOST_HAS_PNG)
#include "toolkit/host/png_writer.h"
#endif

namespace {

std::string lowerExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

}  // namespace

std::unique_ptr<ImageWriter> createImageWriter(const std::string& path, std::string* error) {
    const std::string extension = lowerExtension(path);
    int32_t pnmChannels = -1;
    if (extension == ".pgm") pnmChannels = 1;
    if (extension == ".ppm") pnmChannels = 3;
    if (extension == ".pnm") pnmChannels = 0;
#if defined(ZP_HOST_HAS_PNG)
    const bool png = extension == ".png";
    const char* supported = ".png, .pgm, .ppm or .pnm";
#else
    const bool png = false;
    const char* supported = ".pgm, .ppm or .pnm";
#endif
    if (pnmChannels < 0 && !png) {
        *error = std::string("unsupported output format (the name must end in ") + supported + ")";
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = std::string("cannot create the file: ") + std::strerror(errno);
        return nullptr;
    }
#if defined(ZP_HOST_HAS_PNG)
    if (png) return createPngWriter(file);
#endif
    return createPnmWriter(file, pnmChannels);
}
