// epsfilter info: one line per file with what fltInfo reports.
#include "filter/result_codes.h"
#include "toolkit/host/file_description.h"
#include "toolkit/host/host_commands.h"
#include "toolkit/host/result_messages.h"

namespace {

const char* formatName(int32_t format) {
    switch (format) {
        case FormatEpsRaster: return "EPS with hexadecimal image";
        case FormatEpsPreview: return "EPS with TIFF preview";
        default: return "unknown format";
    }
}

}  // namespace

int runInfoCommand(const HostContext& context, const std::vector<std::string>& files) {
    int status = kExitSuccess;
    for (const std::string& file : files) {
        FltFileInfo info = {};
        const int32_t result = describeFile(*context.module, file.c_str(), &info);
        if (result == ResultSuccess) {
            info.compression[sizeof info.compression - 1] = '\0';
            *context.out << file << ": format " << info.format << " (" << formatName(info.format) << "), " << info.width
                         << " x " << info.height << ", " << info.bitsPerPixel << " bits per pixel, " << info.imageSize
                         << " bytes, compression " << info.compression << "\n";
        } else if (result == ResultNotRecognized) {
            *context.out << file << ": not recognised\n";
            status = kExitFailure;
        } else {
            *context.err << "epsfilter: " << file << ": " << describeResult(result) << "\n";
            status = kExitFailure;
        }
    }
    return status;
}
