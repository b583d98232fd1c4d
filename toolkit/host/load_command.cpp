// epsfilter load: an EPS file to PNG, PGM or PPM, written row by row as the module delivers the rows.
#include <cstdio>

#include "filter/result_codes.h"
#include "toolkit/host/file_description.h"
#include "toolkit/host/host_commands.h"
#include "toolkit/host/load_callbacks.h"
#include "toolkit/host/result_messages.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

// Large enough that a big image is read in few calls, small beside any image worth loading.
constexpr uint32_t kReadBufferSize = 256 * 1024;

// What went wrong, best told: the host's own message, else why the file could not be described,
// else the module's result.
std::string loadFailure(const LoadSession& session, int32_t result) {
    if (!session.error.empty()) return session.error;
    if (session.describeResult != ResultSuccess) return describeResult(session.describeResult);
    return describeResult(result);
}

}  // namespace

int runLoadCommand(const HostContext& context, const std::string& epsFile, const std::string& outputFile) {
    // A file the module cannot describe must not cost the user an existing output file.
    FltFileInfo probe = {};
    const int32_t described = describeFile(*context.module, epsFile.c_str(), &probe);
    if (described != ResultSuccess) {
        *context.err << "epsfilter: " << epsFile << ": " << describeResult(described) << "\n";
        return kExitFailure;
    }
    std::string error;
    std::unique_ptr<ImageWriter> writer = createImageWriter(outputFile, &error);
    if (!writer) {
        *context.err << "epsfilter: " << outputFile << ": " << error << "\n";
        return kExitFailure;
    }

    FltBitmap bitmap = {};
    bitmap.flags = kBitmapStorageReady;
    LoadSession session;
    session.module = context.module;
    session.writer = writer.get();
    session.bitmap = &bitmap;
    session.progressStream = context.progressStream;

    FltLoadRequest request = {};
    request.fileName = epsFile.c_str();
    request.bitmap = &bitmap;
    request.rowCallback = takeLoadedRow;
    request.infoCallback = describeForLoad;
    request.readBufferSize = kReadBufferSize;
    request.userData = reinterpret_cast<HostWord>(&session);

    int32_t result;
    {
        LoadSessionScope scope(&session);
        result = context.module->load(&request);
    }
    endProgress(&session.progress);
    // The palette the module made and any storage the kernel set up are the host's to release.
    if (bitmap.palette != 0) KernelDestroyPalette(bitmap.palette);
    KernelFreeBitmap(&bitmap);

    bool written = result == ResultSuccess && session.error.empty();
    if (written && session.nextRow != session.info.height) {
        session.error = "the image ended after " + std::to_string(session.nextRow) + " of " +
                        std::to_string(session.info.height) + " rows";
        written = false;
    }
    if (written && !session.started && !writer->begin(session.info.width, session.info.height, 1)) {
        session.error = writer->error();
        written = false;
    }
    if (written && !writer->finish()) {
        session.error = writer->error();
        written = false;
    }
    if (!written) {
        writer.reset();
        // An incomplete output would pass for an image: remove it.
        std::remove(outputFile.c_str());
        *context.err << "epsfilter: " << epsFile << ": " << loadFailure(session, result) << "\n";
        return kExitFailure;
    }
    return kExitSuccess;
}
