// Runs the built epsfilter program as a child process, with its standard streams taken from and given
// to files, and its temporary folder chosen, so that tests see what a user at a shell sees.
#pragma once

#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/types.h>
#endif

struct ProcessRun {
    int status = -1;
    std::string err;
};

struct ProcessStreams {
    std::string standardInput;    // a file to read standard input from; empty for none
    std::string standardOutput;   // a file for standard output; empty for none
    std::string temporaryFolder;  // the child's temporary folder; empty for the default
    bool appendOutput = false;    // standard output opened to append (>>), not truncated
    int fileSizeBlocks = 0;       // natively, the shell's file-size limit (ulimit -f) for the child; 0 for none
};

// The built epsfilter program.
std::string epsfilterProgram();
#if !defined(_WIN32)
// Starts argv[0] with argv as a shell would start it: with no signal held back or ignored, whatever
// this test process (whose in-process runs set up the host's signal handling) holds back or ignores.
pid_t spawnAsFromAShell(const std::vector<std::string>& argv);
#endif
// Runs epsfilter with args and waits for it; its error stream is returned.
ProcessRun runEpsfilterProcess(const std::vector<std::string>& args, const ProcessStreams& streams);
