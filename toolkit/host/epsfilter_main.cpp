// epsfilter: a command-line host of the EPS filter module.
#include <cerrno>
#include <cstdio>
#include <iostream>

#include "toolkit/host/command_line.h"
#include "toolkit/host/descriptor_io.h"
#include "toolkit/host/line_stream.h"
#include "toolkit/host/host_commands.h"
#include "toolkit/host/system_reason.h"

namespace {

// What a printing command says is only said once it reached standard output: a full disk or a closed
// stream fails the command with the reason, as coreutils' close_stdout does, whatever else succeeded.
int afterStandardOutput(int status) {
    errno = 0;
    std::cout.flush();  // through the C stream, which it shares
    const bool failedBefore = std::cout.fail() || std::ferror(stdout) != 0;
    int reason = errno;
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (reason == 0) reason = errno;
    errno = 0;
    const bool closed = std::fclose(stdout) == 0;
    // A standard output closed from the start is no failure while nothing was to be written to it.
    if (!failedBefore && flushed && (closed || errno == EBADF)) return status;
    if (reason == 0) reason = errno;
    std::fprintf(stderr, "epsfilter: standard output: cannot write%s%s\n", reason != 0 ? ": " : "",
                 reason != 0 ? runtimeErrorText(reason).c_str() : "");
    return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    // Images pass through the standard streams as they are, and the text lines end as on any other
    // system, so that a stream gives the very bytes a file does (Windows would rewrite line ends).
    useBinaryMode(kStandardInput);
    useBinaryMode(kStandardOutput);
    int errorDescriptor = 2;
    LineStreamBuffer errorLines(&writeLineToDescriptor, &errorDescriptor);
    std::ostream err(&errorLines);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return afterStandardOutput(runEpsfilter(args, std::cout, err, stderr));
}
