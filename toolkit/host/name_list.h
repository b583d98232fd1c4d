// --files-from: the names of the files to convert, one a line, read from a file or from standard input,
// for lists longer than a command line can carry (32,767 characters on Windows).
#pragma once

#include <string>
#include <vector>

// Appends every name in source ("-" for standard input) to *names: one name a line, a line end of LF or
// CR LF, empty lines skipped. False with a message naming source in *error when it cannot be read.
bool readNameList(const std::string& source, std::vector<std::string>* names, std::string* error);
