// epsfilter info: one line per file with what fltInfo reports.
#include <cstring>

#include "filter/result_codes.h"
#include "toolkit/harness/file_description.h"
#include "toolkit/host/host_commands.h"
#include "toolkit/host/input_source.h"
#include "toolkit/host/refusal_reasons.h"
#include "toolkit/host/result_messages.h"

namespace {

// An image through decode filters (the wider pair names them in compression) is no hexadecimal one.
const char* formatName(const FltFileInfo& info) {
    switch (info.format) {
        case FormatEpsRaster:
            return std::strcmp(info.compression, "None") == 0 ? "EPS with hexadecimal image"
                                                              : "EPS with PostScript image";
        case FormatEpsPreview: return "EPS with TIFF preview";
        default: return "unknown format";
    }
}

// One file's line; false when it could not be described.
bool describeOne(const HostContext& context, const std::string& file) {
    std::string error;
    InputSource input;
    InputSourceGuard inputGuard{&input};
    if (!openInputSource(file, &input, &error)) {
        failCommand(context, error);
        return false;
    }
    FltFileInfo info = {};
    forgetSystemError();
    const int32_t result = describeFile(*context.module, input.path.c_str(), &info);
    if (result == ResultSuccess) {
        info.compression[sizeof info.compression - 1] = '\0';
        // A size that would wrap around is no size at all: it is not printed as if it were one.
        const std::string size =
            imageSizeFits(info) ? std::to_string(paddedImageBytes(info)) + " bytes" : kSizeBeyond32Bits;
        *context.out << file << ": format " << info.format << " (" << formatName(info) << "), " << info.width << " x "
                     << info.height << ", " << info.bitsPerPixel << " bits per pixel, " << size << ", compression "
                     << info.compression << "\n";
        return true;
    }
    if (result == ResultNotRecognized) {
        const std::string explanation = explainInfoRefusal(input.path, result, context.module->wider);
        *context.out << file << ": not recognised" << (explanation.empty() ? "" : ": " + explanation) << "\n";
    } else {
        failCommand(context, file + ": " + tellInfoRefusal(input.path, result, context.module->wider));
    }
    return false;
}

}  // namespace

int runInfoCommand(const HostContext& context, const std::vector<std::string>& files) {
    int status = kExitSuccess;
    for (const std::string& file : files) {
        if (!describeOne(context, file)) status = kExitFailure;
    }
    return status;
}
