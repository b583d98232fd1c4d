// epsfilter load: an EPS file to PNG, PGM or PPM, written row by row as the module delivers the rows,
// into a temporary file that replaces the output only when the whole image arrived.
#include <cerrno>
#include <cstdio>

#include "filter/result_codes.h"
#include "toolkit/host/descriptor_io.h"
#include "toolkit/harness/file_description.h"
#include "toolkit/harness/filter_requests.h"
#include "toolkit/host/host_commands.h"
#include "toolkit/host/host_limits.h"
#include "toolkit/host/input_source.h"
#include "toolkit/host/load_callbacks.h"
#include "toolkit/host/output_target.h"
#include "toolkit/host/refusal_reasons.h"
#include "toolkit/host/result_messages.h"
#include "toolkit/host/system_reason.h"
#include "toolkit/kernel/kernel_toolkit.h"

#if defined(_WIN32)
#include <io.h>
#define fdopen _fdopen
#endif

namespace {

// What went wrong and where: the output's writer names the output; otherwise the input is at fault,
// told by the host's own message, else why it could not be described, else the module's result.
std::string loadFailure(const HostContext& context, const LoadSession& session, const ImageWriter& writer,
                        const InputSource& input, const std::string& output, int32_t result) {
    if (!writer.error().empty()) return output + ": " + writer.error();
    const std::string& name = input.name;
    if (!session.error.empty()) return name + ": " + session.error;
    if (session.describeResult != ResultSuccess)
        return name + ": " + tellInfoRefusal(input.path, session.describeResult, context.module->wider);
    return name + ": " + describeRefusal(explainLoadRefusal(*context.module, input.path, session.info, result), result);
}

std::unique_ptr<ImageWriter> openWriter(OutputTarget* target, OutputFormat format, std::string* error) {
    const int descriptor = takeOutputDescriptor(target);
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        *error = target->name + ": cannot open for writing: " + runtimeErrorText(errno);
        closeDescriptor(descriptor);
        return nullptr;
    }
    return createImageWriter(format, file);
}

}  // namespace

int runLoadCommand(const HostContext& context, const std::string& epsFile, const std::string& outputFile,
                   const std::string& requestedFormat) {
    std::string error;
    InputSource input;
    InputSourceGuard inputGuard{&input};
    if (!openInputSource(epsFile, &input, &error)) return failCommand(context, error);

    // A file the module cannot describe is refused before anything is written.
    FltFileInfo probe = {};
    forgetSystemError();
    const int32_t described = describeFile(*context.module, input.path.c_str(), &probe);
    if (described != ResultSuccess)
        return failCommand(context, epsFile + ": " + tellInfoRefusal(input.path, described, context.module->wider));

    const PathFacts outputFacts = examineOutput(outputFile);
    error = outputRefusal(outputFile, outputFacts, input.facts);
    if (!error.empty()) return failCommand(context, error);
    OutputFormat format;
    if (!chooseOutputFormat(outputFile, requestedFormat, writesToStream(outputFile, outputFacts), &format, &error))
        return failCommand(context, outputFile + ": " + error);
    OutputTarget target;
    OutputTargetGuard targetGuard{&target};
    // TIFF goes back to its header at the end, so a stream gets it through a file of the host's own.
    const OutputUse use = format == OutputFormat::Tiff ? OutputUse::SeekableDescriptor : OutputUse::Descriptor;
    if (!beginOutput(outputFile, use, &target, &error)) return failCommand(context, error);
    target.runOutputs = context.runOutputs;
    std::unique_ptr<ImageWriter> writer = openWriter(&target, format, &error);
    if (!writer) return failCommand(context, error);

    FltBitmap bitmap = {};
    bitmap.flags = kBitmapStorageReady;
    LoadSession session;
    session.module = context.module;
    session.writer = writer.get();
    session.bitmap = &bitmap;
    session.progressStream = context.progressStream;
    // Until the module asks for the description, no failure is the description's.
    session.describeResult = ResultSuccess;

    LoadCalls calls;
    calls.describe = &describeForLoad;
    calls.takeRow = &takeLoadedRow;
    calls.userData = reinterpret_cast<HostWord>(&session);
    calls.readBufferSize = kIoBlockSize;
    FltLoadRequest request = loadRequestFor(input.path.c_str(), &bitmap, calls);

    int32_t result;
    {
        LoadSessionScope scope(&session);
        forgetSystemError();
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
    written = written && (session.started || writer->begin(session.info.width, session.info.height, 1));
    written = written && writer->finish();
    if (!written) return failCommand(context, loadFailure(context, session, *writer, input, outputFile, result));
    if (!commitOutput(&target, &error)) return failCommand(context, error);
    return kExitSuccess;
}
