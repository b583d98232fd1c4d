// epsfilter save: a PGM, PPM or PNG file to EPS, its rows read from the source as the module asks.
#include <cstdio>

#include "filter/result_codes.h"
#include "toolkit/host/host_commands.h"
#include "toolkit/host/result_messages.h"
#include "toolkit/host/save_callbacks.h"

int runSaveCommand(const HostContext& context, const std::string& inputFile, const std::string& epsFile) {
    std::string error;
    std::unique_ptr<ImageReader> reader = openImageReader(inputFile, &error);
    if (!reader) {
        *context.err << "epsfilter: " << inputFile << ": " << error << "\n";
        return kExitFailure;
    }

    SaveSession session;
    session.reader = reader.get();
    FltBitmap source = sourceBitmapFor(*reader);

    FltSaveRequest request = {};
    request.fileName = epsFile.c_str();
    request.bitmap = &source;
    request.bitsPerPixel = 8;
    request.callbackArg1 = reinterpret_cast<HostWord>(&session);
    request.prepareCallback = prepareGreyView;
    request.fetchRowCallback = fetchGreyRow;
    request.releaseCallback = releaseGreyView;

    startProgress(&session.progress, context.progressStream, "saving", reader->width(), reader->height());
    const int32_t result = context.module->save(&request);
    endProgress(&session.progress);
    if (result != ResultSuccess) {
        // A file cut short would pass for an EPS. Only a file the module created is removed: when it
        // could not create one, the name may be someone else's.
        if (session.viewReady && result != ResultCreateError) std::remove(epsFile.c_str());
        const std::string& name = session.error.empty() ? epsFile : inputFile;
        *context.err << "epsfilter: " << name << ": "
                     << (session.error.empty() ? describeResult(result) : session.error) << "\n";
        return kExitFailure;
    }
    return kExitSuccess;
}
