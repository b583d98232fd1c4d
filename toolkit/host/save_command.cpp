// epsfilter save: a PGM, PPM or PNG file to EPS, its rows read from the source as the module asks. The
// module writes a temporary file, which replaces the output (or is copied to a stream) only when the
// save succeeded.
#include "filter/result_codes.h"
#include "toolkit/harness/filter_requests.h"
#include "toolkit/host/host_commands.h"
#include "toolkit/host/input_source.h"
#include "toolkit/host/output_target.h"
#include "toolkit/host/result_messages.h"
#include "toolkit/host/save_callbacks.h"

int runSaveCommand(const HostContext& context, const std::string& inputFile, const std::string& epsFile) {
    std::string error;
    InputSource input;
    InputSourceGuard inputGuard{&input};
    if (!openInputSource(inputFile, &input, &error)) return failCommand(context, error);
    error = outputRefusal(epsFile, examineOutput(epsFile), input.facts);
    if (!error.empty()) return failCommand(context, error);
    std::unique_ptr<ImageReader> reader = openImageReader(input.path, &error);
    if (!reader) return failCommand(context, inputFile + ": " + error);

    OutputTarget target;
    OutputTargetGuard targetGuard{&target};
    if (!beginOutput(epsFile, OutputUse::NamedFile, &target, &error)) return failCommand(context, error);
    target.runOutputs = context.runOutputs;

    SaveSession session;
    session.reader = reader.get();
    FltBitmap source = sourceBitmapFor(*reader);

    SaveCalls calls;
    calls.prepare = &prepareGreyView;
    calls.fetchRow = &fetchGreyRow;
    calls.release = &releaseGreyView;
    calls.arg1 = reinterpret_cast<HostWord>(&session);
    FltSaveRequest request = saveRequestFor(outputFileName(target).c_str(), &source, calls);

    startProgress(&session.progress, context.progressStream, "saving", reader->width(), reader->height());
    forgetSystemError();
    const int32_t result = context.module->save(&request);
    endProgress(&session.progress);
    if (result != ResultSuccess) {
        if (!session.error.empty()) return failCommand(context, inputFile + ": " + session.error);
        return failCommand(context, epsFile + ": " + describeResultAndReason(result));
    }
    if (!commitOutput(&target, &error)) return failCommand(context, error);
    return kExitSuccess;
}
