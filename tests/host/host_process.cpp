#include "tests/host/host_process.h"

#include <cstdlib>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "tests/support/test_files.h"

namespace {

std::string quoted(const std::string& word) { return "\"" + word + "\""; }

}  // namespace

std::string epsfilterProgram() {
#if defined(_WIN32)
    return programFolder() + "\\epsfilter.exe";
#else
    return programFolder() + "/epsfilter";
#endif
}

ProcessRun runEpsfilterProcess(const std::vector<std::string>& args, const ProcessStreams& streams) {
    TempFile errors(".err");
    std::string command;
#if defined(_WIN32)
    if (!streams.temporaryFolder.empty()) command += "set TMP=" + streams.temporaryFolder + "&& ";
    if (streams.pipedInput) command += "type " + quoted(streams.standardInput) + " | ";
#else
    if (streams.fileSizeBlocks > 0) command += "ulimit -f " + std::to_string(streams.fileSizeBlocks) + "; ";
    if (streams.pipedInput) command += "cat " + quoted(streams.standardInput) + " | ";
    if (!streams.temporaryFolder.empty()) command += "TMPDIR=" + quoted(streams.temporaryFolder) + " ";
#endif
    command += quoted(epsfilterProgram());
    for (const std::string& arg : args) command += " " + quoted(arg);
    if (!streams.standardInput.empty() && !streams.pipedInput) command += " < " + quoted(streams.standardInput);
    if (!streams.standardOutput.empty())
        command += (streams.appendOutput ? " >> " : " > ") + quoted(streams.standardOutput);
    command += " 2> " + quoted(errors.path());
#if defined(_WIN32)
    // cmd takes the outer quotes of its command line away.
    command = "\"" + command + "\"";
#endif
    ProcessRun run;
    const int status = std::system(command.c_str());
#if defined(_WIN32)
    run.status = status;
#else
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
    run.err = readFileBytes(errors.path());
    return run;
}
