// Where a command reads from. A regular file (or a disk device) is read where it is; standard input
// ("-"), a FIFO, a terminal or any other stream is first copied to a temporary file, so that every
// reader may seek and rewind and the answers are those the same bytes give as a file. The copy is
// removed with the record, on every path, and by the signal clean-up.
#pragma once

#include <string>

#include "toolkit/host/same_file.h"
#include "toolkit/host/temporary_files.h"

struct InputSource {
    std::string name;  // as the user gave it, for messages
    std::string path;  // what to open: the file itself or the copy
    PathFacts facts;   // what name named before anything was read
    TemporaryFile copy;
};

// Prepares name for reading; false with a message naming the input in *error and nothing left behind.
// A name that cannot be examined is passed on as it is, for the reader's own open to report.
bool openInputSource(const std::string& name, InputSource* source, std::string* error);
// Removes the copy, if one was made.
void releaseInputSource(InputSource* source);

struct InputSourceGuard {
    InputSource* source;
    ~InputSourceGuard() { releaseInputSource(source); }
};
