// The three commands of epsfilter, each run over a loaded filter module. Any file name may be "-" for
// standard input or standard output.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "toolkit/harness/filter_module.h"
#include "toolkit/host/printable_text.h"

struct RunOutputs;

struct HostContext {
    const FilterModule* module;
    std::ostream* out;
    std::ostream* err;
    // Where progress goes when it is a terminal; null for none.
    std::FILE* progressStream;
    // In a batch, the outputs the run has written, which no other file of it may replace; else null.
    RunOutputs* runOutputs = nullptr;
};

// Exit statuses of the program.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Tells the user what went wrong: "epsfilter: " and the message, its control bytes escaped, as one line
// handed over at once, so that programs sharing the error stream do not cut into it.
inline void tellUser(const HostContext& context, const std::string& message) {
    *context.err << "epsfilter: " + printableText(message) + "\n";
}

// tellUser, and the failure status.
inline int failCommand(const HostContext& context, const std::string& message) {
    tellUser(context, message);
    return kExitFailure;
}

int runInfoCommand(const HostContext& context, const std::vector<std::string>& files);
// requestedFormat: "png", "tif", "pgm", "ppm" or "pnm" from --format, or empty to choose by the output's name.
int runLoadCommand(const HostContext& context, const std::string& epsFile, const std::string& outputFile,
                   const std::string& requestedFormat);
int runSaveCommand(const HostContext& context, const std::string& inputFile, const std::string& epsFile);

// load -o DIR or save -o DIR over many inputs.
struct BatchCommand {
    bool load = true;    // load (EPS to images) or save (images to EPS)
    std::string folder;  // where every output goes
    std::string format;  // load's --format; empty for PNG
    size_t threads = 1;  // files converted at once
    std::vector<std::string> inputs;
};
// Converts every input into the folder, each output named after its input's base name; duplicate
// output names are refused before anything runs. One line per failed file on err, a progress line
// on a terminal; kExitFailure when any file failed.
int runBatchCommand(const HostContext& context, const BatchCommand& command);
