/*
 * Chooses the format of an output image and creates the writer for it. chooseOutputFormat settles
 * the format from the request, the name's extension or the stream default, in that order, and
 * createImageWriter then turns it into a writer over an open file.
 */
#include "toolkit/host/image_writer.h"

#include <algorithm>
#include <cctype>

#include "toolkit/host/png_writer.h"
#include "toolkit/host/pnm_writer.h"
#include "toolkit/host/tiff_writer.h"

namespace {

std::string lowerExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    // A dot before the last slash belongs to a folder: "out.d/image" has no extension, while
    // "out.d/A.PNG" gives ".png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

bool formatByName(const std::string& word, OutputFormat* format) {
    static const struct {
        const char* word;
        OutputFormat format;
    } kFormats[] = {
        {"pgm", OutputFormat::Pgm}, {"ppm", OutputFormat::Ppm},  {"pnm", OutputFormat::Pnm},
        {"png", OutputFormat::Png}, {"tif", OutputFormat::Tiff}, {"tiff", OutputFormat::Tiff},
    };
    for (const auto& known : kFormats) {
        if (word == known.word) {
            *format = known.format;
            return true;
        }
    }
    return false;
}

}  // namespace

bool chooseOutputFormat(const std::string& name, const std::string& requested, bool stream, OutputFormat* format,
                        std::string* error) {
    const char* formats = "png, tif, pgm, ppm or pnm";
    const char* extensions = ".png, .tif, .tiff, .pgm, .ppm or .pnm";
    // A request decides alone, and a wrong one is an error even when the name has a known
    // extension. It is compared as typed, so "PNG" is refused here although a name ending in
    // ".PNG" is accepted.
    if (!requested.empty()) {
        if (formatByName(requested, format)) return true;
        *error = "unsupported output format '" + requested + "' (" + formats + " expected)";
        return false;
    }
    const std::string extension = lowerExtension(name);
    if (!extension.empty() && formatByName(extension.substr(1), format)) return true;
    // Only a stream without an extension falls back to PNM; an unknown extension is refused for
    // streams and files alike.
    if (stream && extension.empty()) {
        *format = OutputFormat::Pnm;
        return true;
    }
    *error =
        std::string("unsupported output format (the name must end in ") + extensions + ", or --format must name one)";
    return false;
}

std::unique_ptr<ImageWriter> createImageWriter(OutputFormat format, std::FILE* file) {
    switch (format) {
        case OutputFormat::Png: return createPngWriter(file);
        case OutputFormat::Tiff: return createTiffWriter(file);
        case OutputFormat::Pgm: return createPnmWriter(file, 1);
        case OutputFormat::Ppm: return createPnmWriter(file, 3);
        // Pnm arrives here and passes 0, where Pgm and Ppm pass a fixed 1 or 3.
        default: return createPnmWriter(file, 0);
    }
}
