/*
 * Builds one shell command line from the program's path, its arguments and the redirections, runs
 * it, and gathers exit status and error text into a ProcessRun. Limits and the temporary folder
 * are set at the front of that line, so they hold for the child's shell and not for the test
 * process. Standard error goes to a temporary file that is read once the child has ended. Outside
 * Windows the line goes to /bin/sh with a fresh signal state; on Windows it goes to std::system.
 */
#include "tests/host/host_process.h"

#include <cstdlib>

#if !defined(_WIN32)
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

#include "tests/support/test_files.h"

namespace {

std::string quoted(const std::string& word) { return "\"" + word + "\""; }

}  // namespace

#if !defined(_WIN32)
pid_t spawnAsFromAShell(const std::vector<std::string>& argv) {
    std::vector<std::string> words = argv;
    std::vector<char*> pointers;
    // Pointers are taken only once the copy is complete, since a growing vector would move its
    // strings.
    for (std::string& word : words) pointers.push_back(&word[0]);
    pointers.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // Without these flags posix_spawn ignores the mask and the default set given above.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    if (posix_spawn(&child, pointers[0], nullptr, &attributes, pointers.data(), environ) != 0) child = -1;
    posix_spawnattr_destroy(&attributes);
    return child;
}
#endif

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
#else
    if (streams.fileSizeBlocks > 0) command += "ulimit -f " + std::to_string(streams.fileSizeBlocks) + "; ";
    if (!streams.temporaryFolder.empty()) command += "TMPDIR=" + quoted(streams.temporaryFolder) + "; export TMPDIR; ";
#endif
    command += quoted(epsfilterProgram());
    for (const std::string& arg : args) command += " " + quoted(arg);
    if (!streams.standardInput.empty()) command += " < " + quoted(streams.standardInput);
    if (!streams.standardOutput.empty())
        command += (streams.appendOutput ? " >> " : " > ") + quoted(streams.standardOutput);
    command += " 2> " + quoted(errors.path());
#if defined(_WIN32)
    // cmd takes the outer quotes of its command line away.
    command = "\"" + command + "\"";
#endif
    ProcessRun run;
#if defined(_WIN32)
    run.status = std::system(command.c_str());
#else
    const pid_t child = spawnAsFromAShell({"/bin/sh", "-c", command});
    int status = 0;
    // A failed start or wait returns status -1 and no error text.
    if (child < 0 || ::waitpid(child, &status, 0) != child) return run;
    // Follows the shell's convention: exit 3 gives 3, death by signal 9 gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
    run.err = readFileBytes(errors.path());
    return run;
}
