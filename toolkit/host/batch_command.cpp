// epsfilter load -o DIR and save -o DIR: every file converted into one folder through the one loaded
// module, on several threads at once, each file by the single-file command with all its safety rules.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include "toolkit/host/batch_plan.h"
#include "toolkit/host/host_commands.h"
#include "toolkit/host/image_writer.h"
#include "toolkit/host/output_target.h"
#include "toolkit/host/path_length.h"
#include "toolkit/host/progress_meter.h"
#include "toolkit/host/same_file.h"

namespace {

// What the threads share; every field below the lock is touched only under it.
struct BatchRun {
    const HostContext* context;
    const BatchCommand* command;
    std::vector<BatchJob> jobs;
    std::atomic<size_t> next{0};
    RunOutputs outputs;
    std::mutex lock;
    size_t finished = 0;
    size_t failed = 0;
    bool progressShown = false;
};

// "loading 3 of 10 files, 1 failed", redrawn in place on a terminal.
void showBatchProgress(BatchRun* run) {
    std::FILE* stream = run->context->progressStream;
    if (!isTerminal(stream)) return;
    std::fprintf(stream, "\r%s %zu of %zu files", run->command->load ? "loading" : "saving", run->finished,
                 run->jobs.size());
    if (run->failed > 0) std::fprintf(stream, ", %zu failed", run->failed);
    std::fflush(stream);
    run->progressShown = true;
}

// One line, whatever the command wrote.
std::string oneLine(std::string text, const std::string& input) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.empty()) return "epsfilter: " + input + ": not converted";
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

int convertOne(BatchRun* run, const BatchJob& job, std::ostringstream* err) {
    std::ostringstream out;
    const HostContext quiet{run->context->module, &out, err, nullptr, &run->outputs};
    // Nothing may end the other threads' files: a failure is this file's alone.
    try {
        if (run->command->load) return runLoadCommand(quiet, job.input, job.output, run->command->format);
        return runSaveCommand(quiet, job.input, job.output);
    } catch (...) {
        return failCommand(quiet, job.input + ": not enough memory");
    }
}

void convertJobs(BatchRun* run) {
    for (;;) {
        const size_t index = run->next.fetch_add(1);
        if (index >= run->jobs.size()) return;
        std::ostringstream err;
        const bool ok = convertOne(run, run->jobs[index], &err) == kExitSuccess;
        std::lock_guard<std::mutex> hold(run->lock);
        ++run->finished;
        if (!ok) {
            ++run->failed;
            // The failure's line goes on a line of its own, not behind the progress.
            if (run->progressShown) std::fprintf(run->context->progressStream, "\r\n");
            *run->context->err << oneLine(err.str(), run->jobs[index].input) + "\n";
            run->context->err->flush();
        }
        showBatchProgress(run);
    }
}

}  // namespace

int runBatchCommand(const HostContext& context, const BatchCommand& command) {
    // Everything that can be refused is refused before the first file is touched.
    std::string extension = "eps";
    if (command.load) {
        extension = command.format.empty() ? "png" : command.format;
        OutputFormat format;
        std::string error;
        if (!chooseOutputFormat("", extension, false, &format, &error)) {
            tellUser(context, error);
            return kExitUsage;
        }
    }
    const PathKind folderKind = examinePath(command.folder).kind;
    const std::string tooLong = folderKind == PathKind::Directory ? "" : pathLengthRefusal(command.folder);
    if (!tooLong.empty()) return failCommand(context, tooLong + "; nothing was converted");
    if (folderKind != PathKind::Directory) {
        const char* what = folderKind == PathKind::Missing ? "does not exist" : "not a folder";
        return failCommand(context, command.folder + ": " + what + "; nothing was converted");
    }
    BatchRun run;
    run.context = &context;
    run.command = &command;
    std::string error;
    if (!planBatch(command.folder, extension, command.inputs, &run.jobs, &error)) {
        tellUser(context, error);
        return kExitUsage;
    }

    const size_t threads = std::max<size_t>(1, std::min<size_t>(command.threads, run.jobs.size()));
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(convertJobs, &run);
        } catch (const std::system_error&) {
            break;  // the threads there are do the work
        }
    }
    convertJobs(&run);
    for (std::thread& helper : helpers) helper.join();
    if (run.progressShown) std::fputc('\n', context.progressStream);
    return run.failed == 0 ? kExitSuccess : kExitFailure;
}
