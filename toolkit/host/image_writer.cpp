#include "toolkit/host/image_writer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "toolkit/host/png_writer.h"
#include "toolkit/host/pnm_writer.h"
#include "toolkit/host/tiff_writer.h"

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
    const bool png = extension == ".png";
    const bool tiff = extension == ".tif" || extension == ".tiff";
    if (pnmChannels < 0 && !png && !tiff) {
        *error = "unsupported output format (the name must end in .png, .tif, .tiff, .pgm, .ppm or .pnm)";
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = std::string("cannot create the file: ") + std::strerror(errno);
        return nullptr;
    }
    if (png) return createPngWriter(file);
    if (tiff) return createTiffWriter(file);
    return createPnmWriter(file, pnmChannels);
}
