// Where a command's result goes, handled so that no file is ever lost: a regular output (or a new one)
// is written to a temporary file in its own folder and renamed over the old one only when the run
// succeeded; a device, a FIFO, a socket or standard output ("-") is opened for writing only and never
// renamed over, truncated or removed. A plain record with free functions, so that one program may
// handle many outputs, on many threads.
#pragma once

#include <string>

#include "toolkit/host/same_file.h"
#include "toolkit/host/temporary_files.h"

// How the result is written.
enum class OutputUse {
    Descriptor,  // the host writes it through a descriptor (load)
    NamedFile,   // something that needs a regular file by name writes it (the module's save)
};

struct OutputTarget {
    std::string name;  // as the user gave it, for messages
    // A regular output is replaced: the temporary file is renamed to finalPath (a symbolic link's
    // target, so that the link stays). Anything else is a stream.
    bool replaces = false;
    std::string finalPath;
    unsigned permissions = 0;  // the mode the new file gets: the old file's, or the default
    // A writable output in a folder this user may not write to: the temporary file is in the system's
    // temporary folder and is copied over the output's content at the commit instead of renamed.
    bool inPlace = false;
    // A replaced output's new content, or for a stream written by name the regular file copied to it.
    TemporaryFile temporary;
    // Open on the temporary file (a replaced output written through a descriptor) or on the stream;
    // -1 once handed over or closed.
    int descriptor = -1;
    bool committed = false;
};

// What the output name names now, links followed; "-" is standard output.
PathFacts examineOutput(const std::string& name);
// Why name (as output describes it) can be no output of a run that reads input: it is the input file
// itself, under whatever name, or a folder. Empty when it can be.
std::string outputRefusal(const std::string& name, const PathFacts& output, const PathFacts& input);
// Prepares name for writing: creates the temporary file or opens the stream. False with a message
// naming the output in *error, and nothing left behind.
bool beginOutput(const std::string& name, OutputUse use, OutputTarget* target, std::string* error);
// The descriptor to write through (OutputUse::Descriptor); the caller closes it from now on.
int takeOutputDescriptor(OutputTarget* target);
// The regular file to write by name (OutputUse::NamedFile).
const std::string& outputFileName(const OutputTarget& target);
// Puts the result in place once everything was written and closed: the rename over the old file, or
// the copy to the stream. False with a message; the old output is then as it was.
bool commitOutput(OutputTarget* target, std::string* error);
// Ends a run that failed: the temporary file goes, the stream is closed, the old output stays. Does
// nothing after a commit, so it may always be called.
void abandonOutput(OutputTarget* target);

// Abandons the output when it goes out of scope without a commit.
struct OutputTargetGuard {
    OutputTarget* target;
    ~OutputTargetGuard() { abandonOutput(target); }
};
