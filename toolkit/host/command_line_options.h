// epsfilter's command line read into one record before anything runs, as netpbm's programs read theirs:
// the command, its options wherever they stand, and the operands, so that the whole line is checked
// before the first file is touched.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    std::string command;                // info, load, save, --help or --version
    std::string format;                 // load's --format; empty for none
    std::string folder;                 // -o DIR; empty for the single-file forms
    std::string threads;                // -j N as given; empty for the default
    std::string filesFrom;              // --files-from FILE, or "-" for standard input; empty for none
    bool letter = false;                // --letter (info, load): the module's first pair, not the wider one
    std::vector<std::string> operands;  // the file names, in order
    // The first word before "--" that looks like an option this command does not take; empty for none.
    std::string unknownOption;
};

// Reads args (without the program name) into *line; false with the usage error in *error.
bool parseCommandLine(const std::vector<std::string>& args, CommandLine* line, std::string* error);
