// Where a command's result goes, handled so that no file is ever lost: a regular output (or a new one)
// is written to a temporary file in its own folder and renamed over the old one only when the run
// succeeded; a device, a FIFO, a socket, standard output ("-") or a name of one of the process's own
// descriptors (/dev/stdout) is opened for writing only and never renamed over, truncated or removed. A plain record
// with free functions, so that one program may handle many outputs, on many threads.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "toolkit/host/same_file.h"
#include "toolkit/host/temporary_files.h"

// How the result is written.
enum class OutputUse {
    Descriptor,          // the host writes it in order through a descriptor (load)
    SeekableDescriptor,  // the host writes it through a descriptor on a file of its own, where it may seek (TIFF)
    NamedFile,           // something that needs a regular file by name writes it (the module's save)
};

// The files one batch run has put in place, by identity, so that no output of the run replaces another
// one's, whatever names the file system holds as one (letter case, links).
struct RunOutputs {
    std::mutex lock;
    std::set<std::pair<uint64_t, uint64_t>> written;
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
    // A replaced output's new content, or for a stream written by name or with seeks the regular file
    // copied to it.
    TemporaryFile temporary;
    // What the result is written through: the temporary file or the stream; -1 once handed over or closed.
    // For a file written by name, natively the temporary file kept open until the commit.
    int descriptor = -1;
    // The name a writer by name opens: natively the open descriptor's name, so that a writer that opens
    // it after the clean-up on a signal removed the file cannot make it again; else the temporary path.
    std::string writtenName;
    // The stream the temporary file is copied to; -1 for none.
    int stream = -1;
    // Set by a batch: the run's outputs, which this one must not replace.
    RunOutputs* runOutputs = nullptr;
    bool committed = false;
};

// What the output name names now, links followed; "-" is standard output.
PathFacts examineOutput(const std::string& name);
// True when name (as output describes it) is written as a stream: "-", a name of one of the process's
// descriptors, or anything that is not a regular file.
bool writesToStream(const std::string& name, const PathFacts& output);
// Why name (as output describes it) can be no output of a run that reads input: it is the input file
// itself, under whatever name, or a folder. Empty when it can be.
std::string outputRefusal(const std::string& name, const PathFacts& output, const PathFacts& input);
// Prepares name for writing: creates the temporary file or opens the stream. False with a message
// naming the output in *error, and nothing left behind.
bool beginOutput(const std::string& name, OutputUse use, OutputTarget* target, std::string* error);
// The descriptor to write through (OutputUse::Descriptor, SeekableDescriptor); the caller closes it from
// now on.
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
