/*
 * Opens a source image and picks its reader by the first bytes, never by the file's name. The open
 * stream is handed to the chosen reader, or closed here when none fits.
 */
#include "toolkit/host/image_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "toolkit/host/planar_tiff_reader.h"
#include "toolkit/host/png_reader.h"
#include "toolkit/host/pnm_reader.h"
#include "toolkit/host/tiff_reader.h"

namespace {

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Either byte order, and the 64-bit variant, which libtiff reads too.
bool isTiffSignature(const unsigned char* start) {
    return (start[0] == 'I' && start[1] == 'I' && (start[2] == 42 || start[2] == 43) && start[3] == 0) ||
           (start[0] == 'M' && start[1] == 'M' && start[2] == 0 && (start[3] == 42 || start[3] == 43));
}

}  // namespace

std::unique_ptr<ImageReader> openImageReader(const std::string& path, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = std::string("cannot open the file: ") + std::strerror(errno);
        return nullptr;
    }
    unsigned char start[8] = {};
    const size_t got = std::fread(start, 1, sizeof start, file);
    // The readers get the stream from its first byte, signature included.
    std::rewind(file);
    if (got >= 2 && start[0] == 'P') return openPnmReader(file, error);
    if (got == sizeof start && std::memcmp(start, kPngSignature, sizeof start) == 0) return openPngReader(file, error);
#if defined(_WIN32)
    if (got >= 4 && isTiffSignature(start)) {
        std::unique_ptr<ImageReader> planar = openPlanarTiffReader(path, error);
        // Null with an empty *error means that this reader passes the file on to openTiffReader
        // below. The caller must therefore hand in an empty *error: an old message would look like
        // a failure. The planar reader opened the file by path, so the stream is closed here.
        if (planar || !error->empty()) {
            std::fclose(file);
            return planar;
        }
    }
#endif
    if (got >= 4 && isTiffSignature(start)) return openTiffReader(file, error);
    std::fclose(file);
    *error = "unsupported image format (PGM, PPM, PNG or TIFF expected)";
    return nullptr;
}
